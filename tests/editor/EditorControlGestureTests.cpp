// The controls driven as a user would, with the host's view of each parameter recorded.

#include "editor/EditorTestKit.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "plugin/ProcessorTestKit.h"
#include "editor/controls/ControlTexts.h"
#include "editor/controls/CoordinatedButton.h"
#include "editor/controls/CoordinatedComboT.h"
#include "editor/controls/ExactKnob.h"
#include "editor/controls/KnobDefinitions.h"
#include "editor/controls/SpaceCard.h"
#include "editor/controls/TabTipSelector.h"
#include "ui/HostModifiers.h"
#include "toolkit/ScriptedParticipant.h"

#include <gtest/gtest.h>

namespace
{
using nimb::test::HostRecorder;
using nimb::test::leftButton;
using nimb::test::mouseEventAt;
using nimb::ui::ExactKnob;

// Each test gets its own processor, so every parameter starts at its default and the knobs,
// selectors and recorders built below all bind to that one parameter tree.
struct EditorControls : ::testing::Test
{
    NimbReverbAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.getParameterTree();

    // Builds the hero knob at heroIndex in the definition list, bound to the tree with the
    // definition's id, label, default and feel, then gives it its unit and tooltip. The fixed 130
    // x 134 bounds give the slider a real size, so drags from its centre have room to travel.
    std::unique_ptr<ExactKnob> knob (int heroIndex, bool compact = false)
    {
        const auto& definition = nimb::ui::heroKnobDefinitions()[(size_t) heroIndex];
        auto k = std::make_unique<ExactKnob> (tree, definition.parameterId, definition.label, compact, definition.feel.defaultValue, definition.feel);
        k->configureValue (definition.unit, nimb::ui::text::tooltip (definition.tip));
        k->setBounds (0, 0, 130, 134);
        return k;
    }

    // Reads the parameter in its own units, not the normalised 0..1 value. That is why tests
    // compare it with plain numbers such as 100.0f for size or 2.0f for decay.
    float value (const char* id) { return tree.getRawParameterValue (id)->load(); }

    // Presses at the centre, then sends ten drags, each one tenth of dy further. For dy = -60 they
    // land at -6, -12 ... -60. It releases at centre + dy, and the release carries only
    // extraModifiers with no button, the way a real mouse-up does.
    void drag (juce::Component& target, float dy, int extraModifiers = 0)
    {
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        target.mouseDown (mouseEventAt (target, centre, leftButton | extraModifiers));

        for (int step = 1; step <= 10; ++step)
            target.mouseDrag (mouseEventAt (target, centre.translated (0.0f, dy * (float) step / 10.0f), leftButton | extraModifiers));

        target.mouseUp (mouseEventAt (target, centre.translated (0.0f, dy), extraModifiers));
    }
};

TEST_F (EditorControls, DragIsOneGestureAndAnInterruptedDragStillEnds)
{
    auto size = knob (1);
    HostRecorder host (*size->getParameter());

    // The drag is 60 px upward from size's starting 100, so the value must end above it, all
    // inside one begin-to-end gesture.
    drag (size->getSlider(), -60.0f);
    EXPECT_TRUE (host.isOneGesture()) << host.calls;
    EXPECT_GT (value ("size"), 100.0f);

    // Another control ends the drag half-way: the host still sees its end, and later drag
    // events of that press change nothing.
    host.calls.clear();
    auto& slider = size->getSlider();
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseEventAt (slider, centre, leftButton));
    slider.mouseDrag (mouseEventAt (slider, centre.translated (0.0f, -20.0f), leftButton));
    // The interaction is ended while the button is still down. The drag and release that follow
    // belong to the same press, so they must neither move the value past afterEnd nor open a
    // second gesture.
    size->endInteraction();
    const auto afterEnd = value ("size");
    slider.mouseDrag (mouseEventAt (slider, centre.translated (0.0f, -80.0f), leftButton));
    slider.mouseUp (mouseEventAt (slider, centre.translated (0.0f, -80.0f), 0));
    EXPECT_TRUE (host.isOneGesture()) << host.calls;
    EXPECT_EQ (value ("size"), afterEnd);
}

TEST_F (EditorControls, FineDragIsATenthOfTheSameTravelAtEverySpeed)
{
    auto decay = knob (2);
    auto& slider = decay->getSlider();
    auto& parameter = *decay->getParameter();
    const auto centre = slider.getLocalBounds().getCentre().toFloat();

    // The same 40 px upward, in many small events and in a few large ones; moves are compared
    // along the knob's travel (the normalised value), where the drag works.
    struct Pace { const char* name; int events; float pixelsPerEvent; };
    // All three paces cover the same 40 px: 40 events of 1 px, 8 of 5 px and 2 of 20 px. Only the
    // event count varies.
    const Pace paces[] { { "slow", 40, 1.0f }, { "brisk", 8, 5.0f }, { "fast", 2, 20.0f } };

    for (const auto& pace : paces)
    {
        // Decay is reset to 2.0 before every run, so the coarse and fine drags start from the same
        // point. The result is the change in the normalised value, since the ratio is meant along
        // the knob's travel.
        const auto moved = [&] (int modifiers) {
            nimb::test::setParameter (processor, "decay", 2.0f);
            const auto before = (double) parameter.getValue();
            slider.mouseDown (mouseEventAt (slider, centre, leftButton | modifiers));

            for (int i = 1; i <= pace.events; ++i)
                slider.mouseDrag (mouseEventAt (slider, centre.translated (0.0f, -pace.pixelsPerEvent * (float) i), leftButton | modifiers));

            slider.mouseUp (mouseEventAt (slider, centre.translated (0.0f, -40.0f), modifiers));
            return (double) parameter.getValue() - before;
        };

        const auto coarse = moved (0);
        // The same drag again, but holding whatever modifier hostModifiers() names as fine. At
        // every pace the coarse move must be ten times the fine one, within 0.01.
        const auto fine = moved (plexa::ui::hostModifiers().fine);
        // The coarse move must be clearly above zero, or the ratio below would divide two tiny
        // numbers and mean little.
        ASSERT_GT (coarse, 0.02) << pace.name;
        EXPECT_NEAR (coarse / fine, 10.0, 0.01) << pace.name;
    }
}

TEST_F (EditorControls, RightClickNeverResetsNorStartsAGesture)
{
    auto size = knob (1);
    nimb::test::setParameter (processor, "size", 150.0f);
    HostRecorder host (*size->getParameter());
    auto& slider = size->getSlider();
    const auto centre = slider.getLocalBounds().getCentre().toFloat();

    // Right button alone and right button with alt. Each does press, drag, release and a
    // double-click, and none may reach the host.
    for (const auto mods : { (int) nimb::test::rightButton, nimb::test::rightButton | juce::ModifierKeys::altModifier })
    {
        slider.mouseDown (mouseEventAt (slider, centre, mods));
        slider.mouseDrag (mouseEventAt (slider, centre.translated (0.0f, -50.0f), mods));
        slider.mouseUp (mouseEventAt (slider, centre.translated (0.0f, -50.0f), 0));
        slider.mouseDoubleClick (mouseEventAt (slider, centre, mods));
    }

    EXPECT_TRUE (host.calls.empty()) << host.calls;
    EXPECT_EQ (value ("size"), 150.0f);

    // Alt-click resets, and so does the host's reset click (Command, which is Control off macOS),
    // each in one gesture.
    for (const auto reset : { (int) juce::ModifierKeys::altModifier, (int) juce::ModifierKeys::commandModifier })
    {
        // Size goes back to 150 before each try, so a reset shows as the jump to its default of
        // 100. The recorder is cleared so each try's calls are checked on their own.
        nimb::test::setParameter (processor, "size", 150.0f);
        host.calls.clear();
        slider.mouseDown (mouseEventAt (slider, centre, leftButton | reset));
        slider.mouseUp (mouseEventAt (slider, centre, reset));
        EXPECT_EQ (value ("size"), 100.0f) << reset;
        EXPECT_EQ (host.calls, "bve") << reset;
    }
}

TEST_F (EditorControls, TypedValuesWithUnitsReachTheParameterExactly)
{
    struct Case { int hero; const char* typed; float expected; };

    // Hero 0 takes "0.1s" as 100 and "35 ms" as 35, so the predelay parameter counts milliseconds.
    // Hero 2 takes "800ms" as 0.8, so decay counts seconds. A bare "4.5" is read in the
    // parameter's own unit.
    for (const auto& c : { Case { 0, "0.1s", 100.0f }, Case { 0, "35 ms", 35.0f }, Case { 2, "800ms", 0.8f }, Case { 2, "4.5", 4.5f } })
    {
        auto k = knob (c.hero);
        auto& entry = *k->getEntry();
        HostRecorder host (*k->getParameter());

        entry.beginEdit();
        entry.getTextEditor().setText (c.typed);
        EXPECT_TRUE (entry.commitEdit()) << c.typed;
        EXPECT_TRUE (host.isOneGesture()) << c.typed << ": " << host.calls;
        // Both sides are compared after convertTo0to1, so the typed value must land exactly on the
        // normalised value the parameter would store.
        EXPECT_EQ (k->getParameter()->getValue(), k->getParameter()->convertTo0to1 (c.expected)) << c.typed;
    }
}

TEST_F (EditorControls, RefusedTextKeepsTheEntryOpenWithTheRangeAndChangesNothing)
{
    auto decay = knob (2);
    auto& entry = *decay->getEntry();
    HostRecorder host (*decay->getParameter());

    // Refused for three reasons: a word, a value above the 60 s maximum, and a negative number.
    // Each one must show the same range message.
    for (const auto* typed : { "fast", "90 s", "-1" })
    {
        entry.beginEdit();
        entry.getTextEditor().setText (typed);
        EXPECT_FALSE (entry.commitEdit()) << typed;
        EXPECT_TRUE (entry.isShowingError());
        EXPECT_EQ (entry.getDescription(), "Invalid value. Enter 0.10 s to 60.0 s");
        // Cancelling between tries closes the entry, so the next beginEdit starts a fresh edit.
        entry.cancelEdit();
    }

    // In the gate space the cap refuses a value the parameter itself would take.
    decay->setDisplayCap (1.2);
    // After a 1.2 s cap, "5 s" lies inside the parameter's own 0.10 to 60 s range but past the
    // cap. It is still refused, and the message now quotes the cap.
    entry.beginEdit();
    entry.getTextEditor().setText ("5 s");
    EXPECT_FALSE (entry.commitEdit());
    EXPECT_EQ (entry.getDescription(), "Invalid value. Enter 0.10 s to 1.20 s");

    // No refused commit, capped or not, may reach the host. Decay keeps the 2.0 it started with.
    EXPECT_TRUE (host.calls.empty()) << host.calls;
    EXPECT_EQ (value ("decay"), 2.0f);
}

TEST_F (EditorControls, RefusedCoordinationLeavesValuesAndGesturesUntouched)
{
    auto size = knob (1);
    auto* spaceParameter = tree.getParameter ("space");
    nimb::ui::TabTipSelector selector (*spaceParameter, nimb::theme::spaceShort, nimb::ui::text::spaceTips());
    selector.setBounds (0, 0, 400, 30);
    nimb::ui::CoordinatedComboT<juce::ComboBox> sync;
    sync.addItemList (nimb::param::syncNames, 1);
    sync.setSelectedId (1, juce::dontSendNotification);
    sync.setBounds (0, 0, 120, 25);
    HostRecorder sizeHost (*size->getParameter()), spaceHost (*spaceParameter);

    // Every control is refused while the window ends interactions: here a host call made from
    // inside the ending, which also runs the message loop (the popup opens asynchronously).
    plexa::ui::InteractionCoordinator window;
    // hostCall's onEnd runs in the middle of window.endAllBut below. Every input tried inside it
    // must find its control refusing, because the window is busy ending interactions.
    plexa::testing::ScriptedParticipant hostCall;
    size->joinCoordinator (&window);
    selector.joinCoordinator (&window);
    sync.joinCoordinator (&window);
    hostCall.joinCoordinator (&window);
    hostCall.onEnd = [&]
    {
        drag (size->getSlider(), -60.0f);
        size->getSlider().mouseWheelMove (mouseEventAt (size->getSlider(), {}, 0), nimb::test::notch (1.0f));
        EXPECT_FALSE (size->getSlider().keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        // x = 390 in the 400-wide selector falls in its last segment, which would change space if
        // the click were accepted.
        selector.mouseDown (mouseEventAt (selector, { 390.0f, 10.0f }, leftButton));
        // The selector still reports the arrow key as handled, even though the checks after
        // endAllBut show the value did not change.
        EXPECT_TRUE (selector.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
        selector.mouseWheelMove (mouseEventAt (selector, {}, 0), nimb::test::notch (-1.0f));
        EXPECT_FALSE (sync.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
        sync.mouseWheelMove (mouseEventAt (sync, {}, 0), nimb::test::notch (-1.0f));
        sync.mouseDown (mouseEventAt (sync, { 10.0f, 10.0f }, leftButton));
        // The combo opens its popup asynchronously, so the loop runs for 50 ms to give a popup the
        // chance to appear before checking that none did.
        nimb::test::pumpMessagesFor (50.0);
        EXPECT_FALSE (sync.isPopupActive());
        size->getEntry()->beginEdit();
        EXPECT_FALSE (size->getEntry()->isEditing());
    };

    // Passing nullptr ends every participant. It must report success even though the ending
    // triggers all the refused inputs above.
    ASSERT_TRUE (window.endAllBut (nullptr));
    EXPECT_EQ (hostCall.ended, 1);   // no control got as far as ending it again
    EXPECT_TRUE (sizeHost.calls.empty()) << sizeHost.calls;
    EXPECT_TRUE (spaceHost.calls.empty()) << spaceHost.calls;
    // Size and space are still at their defaults and sync is still on its first item: nothing
    // tried during the ending took effect.
    EXPECT_EQ (value ("size"), 100.0f);
    EXPECT_EQ (value ("space"), 0.0f);
    EXPECT_EQ (sync.getSelectedId(), 1);
}

TEST_F (EditorControls, DormantKnobTakesNoInputAndKeepsItsValue)
{
    auto bloom = knob (3);
    nimb::test::setParameter (processor, "bloom", 70.0f);
    HostRecorder host (*bloom->getParameter());
    // The dormant message here comes from the bloom-in-plate case. The knob already holds 70
    // before going dormant, so any change afterwards would show.
    bloom->setDormant (true, nimb::ui::text::dormantMessage (nimb::ui::text::Dormant::bloomInPlate));

    drag (bloom->getSlider(), -60.0f);
    bloom->getSlider().mouseWheelMove (mouseEventAt (bloom->getSlider(), {}, 0), nimb::test::notch (1.0f));
    EXPECT_FALSE (bloom->getSlider().keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    bloom->getEntry()->beginEdit();
    EXPECT_FALSE (bloom->getEntry()->isEditing());

    EXPECT_TRUE (host.calls.empty()) << host.calls;
    EXPECT_EQ (value ("bloom"), 70.0f);
    // The displayed text still reads the held value, so dormancy only blocks input and does not
    // clear the display.
    EXPECT_EQ (bloom->getValueText(), "70 %");
}

TEST_F (EditorControls, OpeningAnotherInteractionClosesAnOpenEntryWithoutApplyingIt)
{
    auto predelay = knob (0);
    auto size = knob (1);
    plexa::ui::InteractionCoordinator window;
    predelay->joinCoordinator (&window);
    size->joinCoordinator (&window);

    predelay->getEntry()->beginEdit();
    predelay->getEntry()->getTextEditor().setText ("300");
    // Dragging size claims the window, which closes predelay's open entry. The typed "300" is
    // dropped, not committed.
    drag (size->getSlider(), -30.0f);

    EXPECT_FALSE (predelay->getEntry()->isEditing());
    EXPECT_EQ (predelay->getParameter()->getValue(), predelay->getParameter()->getDefaultValue());
}

TEST_F (EditorControls, ArrowKeysStepAKnobInOneGestureLikeTheWheel)
{
    auto size = knob (1);
    HostRecorder host (*size->getParameter());

    // Three up-arrow presses take size from 100 to 115, so each press steps 5.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (size->getSlider().keyPressed (juce::KeyPress (juce::KeyPress::upKey)));

    EXPECT_EQ (value ("size"), 115.0f);
    // The key steps stay one open gesture until the interaction is ended, as wheel steps do.
    size->endInteraction();
    EXPECT_TRUE (host.isOneGesture()) << host.calls;
}

TEST_F (EditorControls, SelectorChoosesBySegmentKeyAndWheel)
{
    auto* spaceParameter = tree.getParameter ("space");
    nimb::ui::CoordinatedSelector selector (*spaceParameter, nimb::theme::spaceShort);
    selector.setBounds (0, 0, 400, 30);
    HostRecorder host (*spaceParameter);
    // TwoControls supplies a second participant whose ended counter shows each time the selector
    // asked the others to end.
    plexa::testing::TwoControls window;
    selector.joinCoordinator (&window.coordinator);
    const auto& asked = window.other.ended;

    selector.mouseDown (mouseEventAt (selector, { 0.0f, 5.0f }, leftButton)); // already selected: nothing asked
    EXPECT_EQ (asked, 0);
    // x = 399 is the last segment, so the value goes to 7: eight segments of 50 px each across the
    // 400 px.
    selector.mouseDown (mouseEventAt (selector, { 399.0f, 5.0f }, leftButton));
    EXPECT_EQ (value ("space"), 7.0f);
    EXPECT_EQ (host.calls, "bve");
    // Down at the last segment changes nothing, yet the key is taken and the selector still claims
    // the window once.
    EXPECT_TRUE (selector.keyPressed (juce::KeyPress (juce::KeyPress::downKey))); // at the end: no change
    EXPECT_EQ (asked, 1);
    // The wheel notch moves the index from 7 down to 5.
    selector.mouseWheelMove (mouseEventAt (selector, {}, 0), nimb::test::notch (1.0f)); // 1.0 / 0.42 → 2 steps up
    EXPECT_EQ (value ("space"), 5.0f);
    EXPECT_TRUE (selector.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (value ("space"), 4.0f);
    // Shift with left arrow is not handled, and the value stays at 4.
    EXPECT_FALSE (selector.keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));
    // x = 60 falls in the second segment, but a ctrl-click does not select, so space stays at 4.
    selector.mouseDown (mouseEventAt (selector, { 60.0f, 5.0f }, leftButton | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (value ("space"), 4.0f);
    // Three gestures in all: the click to 7, the wheel to 5 and the arrow to 4. The refused inputs
    // add no begin or end.
    EXPECT_EQ (host.count ('b'), 3);
    EXPECT_EQ (host.count ('e'), 3);
}

TEST_F (EditorControls, TabTipsFollowThePointerSegment)
{
    // The tip list has two entries and the second is empty. Segments past the list, or with an
    // empty tip, fall back to the general tooltip.
    nimb::ui::TabTipSelector selector (*tree.getParameter ("era"), nimb::ui::text::eraLabels, { "modern tip", "" });
    selector.setTooltip ("general");
    selector.setBounds (0, 0, 300, 30);

    EXPECT_EQ (selector.tooltipAt ({ 10, 10 }), "modern tip");
    EXPECT_EQ (selector.tooltipAt ({ 150, 10 }), "general");   // a segment without a tip
    EXPECT_EQ (selector.tooltipAt ({ 290, 10 }), "general");   // a segment beyond the list
    EXPECT_EQ (selector.tooltipAt ({ 10, 40 }), "general");    // outside
}

TEST_F (EditorControls, AButtonsClaimEndsOtherInteractionsBeforeTheClickActs)
{
    nimb::ui::CoordinatedButton freeze ("FREEZE");
    freeze.setClickingTogglesState (true);
    juce::String order;
    plexa::ui::InteractionCoordinator window;
    plexa::testing::ScriptedParticipant other;
    freeze.joinCoordinator (&window);
    other.joinCoordinator (&window);
    // The ended control leaves the window as it ends: the second click has nothing to end.
    other.onEnd = [&] { order << "end(" << (freeze.getToggleState() ? "on" : "off") << ")"; other.joinCoordinator (nullptr); };
    freeze.onClick = [&] { order << "click"; };

    // On the first click the other participant is ended before onClick runs. By then the toggle
    // already reads on, which is why the expected order starts with "end(on)".
    freeze.triggerClick();
    nimb::test::pumpMessagesFor (20.0);
    // The ended participant left the coordinator inside its own end hook, so the second click has
    // no one to end and only its onClick is recorded.
    freeze.triggerClick();
    nimb::test::pumpMessagesFor (20.0);
    EXPECT_EQ (order, "end(on)clickclick");
}

// A host automating FREEZE, or an editor opening with it on, must not end what the user is doing.
TEST_F (EditorControls, OnlyAUsersClickCoordinates)
{
    nimb::ui::CoordinatedButton freeze ("FREEZE");
    freeze.setClickingTogglesState (true);
    freeze.setBounds (0, 0, 60, 30);
    plexa::testing::TwoControls window;
    freeze.joinCoordinator (&window.coordinator);
    const auto& hooks = window.other.ended;
    // The attachment links the button's toggle state and the freeze parameter in both directions.
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (tree, "freeze", freeze);

    // A parameter change followed by a programmatic toggle with a synchronous notification stands
    // for the host's or the editor's own changes. The attachment writes the 0 back, yet nothing is
    // asked to end.
    nimb::test::setParameter (processor, "freeze", 1.0f);
    freeze.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (hooks, 0);
    EXPECT_EQ (value ("freeze"), 0.0f);

    // A triggered click counts as a user's click: it ends the other control once and turns freeze
    // on.
    freeze.triggerClick(); // what a press, the Return key or a screen reader does
    nimb::test::pumpMessagesFor (20.0);
    EXPECT_EQ (hooks, 1);
    EXPECT_EQ (value ("freeze"), 1.0f);
}

// JUCE hands out accessibility handlers only for components in a window; our own controls'
// handlers are built directly, and for JUCE's slider and button the test checks what their
// handlers read (the title and the slider's value text).
TEST_F (EditorControls, ScreenReadersGetNameValueAndRole)
{
    auto predelay = knob (0);
    auto& slider = predelay->getSlider();
    EXPECT_EQ (slider.getTitle(), "PREDELAY");
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "20 ms");
    // The slider parses "0.1s" into 100, in the predelay parameter's milliseconds.
    EXPECT_EQ (slider.getValueFromText ("0.1s"), 100.0);

    nimb::ui::TabTipSelector selector (*tree.getParameter ("space"), nimb::theme::spaceShort, nimb::ui::text::spaceTips());
    selector.setName ("SPACE");
    const auto selectorAccess = selector.createAccessibilityHandler();
    EXPECT_EQ (selectorAccess->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_EQ (selectorAccess->getTitle(), "SPACE");
    ASSERT_NE (selectorAccess->getValueInterface(), nullptr);
    EXPECT_EQ (selectorAccess->getValueInterface()->getCurrentValueAsString(), "HALL");
    // The value interface accepts lowercase "plate", selects index 2 and reads it back in the
    // uppercase short name.
    selectorAccess->getValueInterface()->setValueAsString ("plate");
    EXPECT_EQ (value ("space"), 2.0f);
    EXPECT_EQ (selectorAccess->getValueInterface()->getCurrentValueAsString(), "PLATE");

    nimb::ui::CoordinatedButton freeze ("FREEZE");
    // A button without its own title is read by its button text, so either way the name must be
    // FREEZE.
    EXPECT_EQ (freeze.getTitle().isEmpty() ? freeze.getButtonText() : freeze.getTitle(), "FREEZE");

    // Once dormant, the knob presents itself as a group whose description is the dormant message,
    // so a screen reader explains why it takes no input.
    predelay->setDormant (true, nimb::ui::text::dormantMessage (nimb::ui::text::Dormant::predelaySync));
    const auto knobAccess = predelay->createAccessibilityHandler();
    EXPECT_EQ (knobAccess->getRole(), juce::AccessibilityRole::group);
    EXPECT_EQ (knobAccess->getTitle(), "PREDELAY");
    EXPECT_EQ (knobAccess->getDescription(), nimb::ui::text::dormantMessage (nimb::ui::text::Dormant::predelaySync));
}

TEST_F (EditorControls, CardPagesChangeWhatIsShownNeverTheSound)
{
    nimb::ui::SpaceCard card (tree);
    card.setBounds (0, 0, 524, 164);
    HostRecorder intervalHost (*tree.getParameter ("nimbInterval"));

    // Space 7 shows the page with regenSend and the interval selector and hides the diffusion
    // knob.
    card.setSpace (7);
    EXPECT_TRUE (card.getKnob (nimb::ui::SpaceCard::regenSend).isVisible());
    EXPECT_TRUE (card.getIntervalSelector().isVisible());
    EXPECT_FALSE (card.getKnob (nimb::ui::SpaceCard::diffusion).isVisible());

    // The texture tab switches pages through a click, and the loop runs for 20 ms before the page
    // is checked.
    card.getTextureTab().triggerClick();
    nimb::test::pumpMessagesFor (20.0);
    EXPECT_FALSE (card.isNimbPage());
    EXPECT_TRUE (card.getKnob (nimb::ui::SpaceCard::diffusion).isVisible());

    // Asked for from inside an ending: the page stays.
    plexa::testing::TwoControls window;
    card.joinCoordinatorWithControls (&window.coordinator);
    // Asking for the nimb page from inside an ending is refused, so the card stays on the texture
    // page.
    window.other.onEnd = [&card] { card.setNimbPage (true); };
    ASSERT_TRUE (window.coordinator.endAllBut (nullptr));
    EXPECT_FALSE (card.isNimbPage());
    window.other.onEnd = nullptr;

    // A page change or a space change ends an open entry without applying it.
    auto& diffusion = card.getKnob (nimb::ui::SpaceCard::diffusion);
    diffusion.getEntry()->beginEdit();
    diffusion.getEntry()->getTextEditor().setText ("10");
    // Moving to space 3 closes diffusion's open entry without applying "10", leaves diffusion at
    // 75 and hides the nimb tab.
    card.setSpace (3);
    EXPECT_FALSE (diffusion.getEntry()->isEditing());
    EXPECT_EQ (value ("diffusion"), 75.0f);
    EXPECT_FALSE (card.getNimbTab().isVisible());

    // Outside space 7 there is no nimb page, so the request is ignored. Neither page change
    // touched nimbInterval's parameter.
    card.setNimbPage (true); // not the signature space: no page to show
    EXPECT_FALSE (card.isNimbPage());
    EXPECT_TRUE (intervalHost.calls.empty());
}
} // namespace

// Editing the six decay bands on the decay-contour display, as a host sees it: every change
// inside one begin/end pair per drag, click or burst of steps.

#include "LightFieldTestKit.h"

#include "editor/controls/ExactKnob.h"
#include "editor/window/PluginEditor.h"

#include "ui/GestureCoalescer.h"
#include "toolkit/ScriptedParticipant.h"
#include "ui/HostModifiers.h"

#include <gtest/gtest.h>

namespace
{
using namespace nimb::lightfieldtest;

// Each test gets a fresh Display, and `field` is bound once to the object display.field points to.
// Tests that reset display.field must then use display.field, never this reference.
struct LightFieldEditing : ::testing::Test
{
    // Declared before `field` on purpose: members are built in declaration order, so display
    // already owns its field when `field` binds to *display.field.
    Display display;
    nimb::ui::LightField& field = *display.field;

    // A node is dragged from its centre to `y`, in one or more moves.
    void drag (int band, std::initializer_list<float> ys, int modifiers = 0)
    {
        // The press lands exactly on the node centre, so the press takes that band's node. Every y
        // becomes one mouseDrag at the same x, so only vertical travel counts. The modifiers ride
        // on the drags and the release but not on the press.
        const auto centre = field.getContour().nodeCentre (band);
        field.mouseDown (mouseAt (field, centre, left));

        for (const auto y : ys)
            field.mouseDrag (mouseAt (field, { centre.x, y }, left | modifiers));

        // The release goes to the last y, or back to the centre when ys is empty, so drag (band,
        // {}) is a plain click with no movement.
        field.mouseUp (mouseAt (field, { centre.x, ys.size() > 0 ? *(ys.end() - 1) : centre.y }, modifiers));
    }

    // Waits until the coalescer's quiet time has closed its gesture.
    static void waitForCoalescedEnd() { pumpMessagesFor (plexa::ui::GestureCoalescer::idleLimitMs + 250.0); }
};

TEST_F (LightFieldEditing, ThePlotLeavesTheReservedStripsAndNodesSitOnTheirFrequencies)
{
    // 1008 x 364 is the plot every geometric expectation below is worked from: ratio 1 at 52 % of
    // 364 = 189.28 px, and 0.36 x 364 = 131.04 px per two octaves.
    EXPECT_EQ (field.getPlotBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1008.0f, 364.0f));

    for (int band = 0; band < 6; ++band)
    {
        const auto expectedX = nodeX (band);
        EXPECT_NEAR (field.getContour().nodeCentre (band).x, expectedX, 0.01);
        // Every node sits at 189.28 px because a fresh display holds each band at ratio 1.
        EXPECT_NEAR (field.getContour().nodeCentre (band).y, 0.52 * 364.0, 0.01) << "ratio 1 lies at 52 % of the height";
    }
}

TEST_F (LightFieldEditing, DraggingFarBelowGivesExactlyAQuarterInOneGesture)
{
    HostRecorder host (display.band (2));
    // Ratio 0.25 lies two octaves down, at 189.28 + 131.04 = 320.32 px. The moves to 400 and 5000
    // run past it and must clamp, still inside the one gesture the drag opened.
    drag (2, { 250.0f, 400.0f, 5000.0f });

    // Compared exactly: the clamp must land on 0.25 itself, not on a value rounded near it.
    EXPECT_EQ (display.value (2), 0.25f);
    EXPECT_TRUE (host.oneGestureWithValues()) << host.calls;
    // After the release no band is dragged any more, but the band that was dragged stays selected.
    EXPECT_EQ (field.getContour().getDraggedBand (), -1);
    EXPECT_EQ (field.getContour().getSelectedBand (), 2);
}

TEST_F (LightFieldEditing, DraggingFarAboveGivesExactlyFourInOneGesture)
{
    HostRecorder host (display.band (4));
    // Ratio 4 lies at 189.28 - 131.04 = 58.24 px. Both -20 and -5000 are above the plot's top edge
    // and must clamp to exactly 4.
    drag (4, { 100.0f, -20.0f, -5000.0f });

    EXPECT_EQ (display.value (4), 4.0f);
    EXPECT_TRUE (host.oneGestureWithValues()) << host.calls;
}

TEST_F (LightFieldEditing, TheFineModifierMovesTenTimesMoreSlowly)
{
    // The target is taken once, at ratio 1. The second drag aims at the same y - 20 after setPlain
    // has put band 1 back to 1.
    const auto y = field.getContour().nodeCentre (1).y;

    drag (1, { y - 20.0f });
    const auto coarse = std::log2 (display.value (1));

    display.setPlain ("decayBand1", 1.0f);
    // Shift reaches only the drag and release events, so fine mode is read from the moves, not
    // from the press.
    drag (1, { y - 20.0f }, shift);
    const auto fine = std::log2 (display.value (1));

    // 20 px of the 0.36 x 364 px per two octaves.
    EXPECT_NEAR (coarse, 2.0 * 20.0 / (0.36 * 364.0), 1e-4);
    // Worked: coarse = 40 / 131.04 ≈ 0.305 octaves (ratio ≈ 1.236), so the Shift drag must travel
    // ≈ 0.0305 octaves.
    EXPECT_NEAR (fine * 10.0, coarse, 1e-4);
}

TEST_F (LightFieldEditing, AClickWithoutMovementSendsNothing)
{
    HostRecorder host (display.band (3));
    // Press and release at the centre: the band becomes selected while the host sees no call at
    // all.
    drag (3, {});
    EXPECT_EQ (host.calls, "");
    EXPECT_EQ (field.getContour().getSelectedBand (), 3);
}

TEST_F (LightFieldEditing, DoubleClickResetsToExactlyOneInOneGesture)
{
    // Starting away from 1 makes the reset visible.
    display.setPlain ("decayBand0", 2.5f);
    HostRecorder host (display.band (0));
    const auto centre = field.getContour().nodeCentre (0);

    // The events of a real double click: a first click, then the second press with click count 2,
    // the double-click callback, and its release. The two presses together must still send only
    // one gesture.
    field.mouseDown (mouseAt (field, centre, left));
    field.mouseUp (mouseAt (field, centre, 0));
    field.mouseDown (mouseAt (field, centre, left, 2));
    field.mouseDoubleClick (mouseAt (field, centre, left, 2));
    field.mouseUp (mouseAt (field, centre, 0, 2));

    // Both checks are exact: the host must receive the parameter's own default, with no tolerance.
    EXPECT_EQ (host.lastValue, display.normalised (0, 1.0f));
    EXPECT_EQ (host.lastValue, display.band (0).getDefaultValue()) << "the host sees exactly the default";
    EXPECT_NEAR (display.value (0), 1.0f, 1.0e-6f);
    // No frameTick runs first, so the displayed ratio must already read 1 straight after the
    // reset.
    EXPECT_NEAR (field.getContour().getDisplayedRatio (0), 1.0f, 1.0e-6f);
    EXPECT_EQ (host.calls, "bve");
}

TEST_F (LightFieldEditing, TheResetClickGivesExactlyOneInOneGesture)
{
    display.setPlain ("decayBand5", 0.3f);
    HostRecorder host (display.band (5));
    const auto centre = field.getContour().nodeCentre (5);

    // The reset modifier is looked up through hostModifiers(), so the test holds whichever key it
    // maps to. A press with it resets without any movement.
    field.mouseDown (mouseAt (field, centre, left | plexa::ui::hostModifiers().reset));
    field.mouseUp (mouseAt (field, centre, plexa::ui::hostModifiers().reset));

    EXPECT_EQ (host.lastValue, display.band (5).getDefaultValue());
    EXPECT_NEAR (display.value (5), 1.0f, 1.0e-6f);
    EXPECT_EQ (host.calls, "bve");
    EXPECT_EQ (field.getContour().getSelectedBand (), 5);
}

TEST_F (LightFieldEditing, TheWheelStepsTheBandUnderThePointerInOneGesture)
{
    HostRecorder host (display.band (3));

    // Below band 3's node, far from every node: the band region under x decides.
    const juce::Point<float> below (field.getContour().nodeCentre (3).x + 10.0f, 340.0f);
    ASSERT_EQ (field.getContour().nodeAt (below), -1);
    ASSERT_EQ (field.getContour().bandAt (below), 3);

    for (int i = 0; i < 3; ++i)
        field.mouseWheelMove (mouseAt (field, below, 0), notch (0.42f));

    EXPECT_NEAR (display.value (3), 1.331f, 1e-5);
    EXPECT_EQ (field.getContour().getSteppingBand (), 3);
    EXPECT_EQ (field.getContour().getSelectedBand (), 3);

    // Wheel steps stay open in the coalescer until its quiet time passes. Only then does the host
    // see a single gesture holding three values.
    waitForCoalescedEnd();
    EXPECT_EQ (host.calls, "bvvve");

    // Off the grid, a step reaches the next grid line: 1.05 goes to 1.1, not 1.155; Shift is fine.
    display.setPlain ("decayBand3", 1.05f);
    field.mouseWheelMove (mouseAt (field, below, 0), notch (0.42f));
    EXPECT_NEAR (display.value (3), 1.1f, 1e-5);

    display.setPlain ("decayBand3", 1.0f);
    // With Shift the step from 1.0 is x1.02, giving 1.02.
    field.mouseWheelMove (mouseAt (field, below, shift), notch (0.42f));
    EXPECT_NEAR (display.value (3), 1.02f, 1e-5);
    waitForCoalescedEnd();
}

TEST_F (LightFieldEditing, StepsNeverLeaveTheRange)
{
    // From 3.9 a large notch overshoots and must stop at exactly 4. The large negative notch must
    // stop at exactly 0.25.
    display.setPlain ("decayBand2", 3.9f);
    const juce::Point<float> below (field.getContour().nodeCentre (2).x, 340.0f);

    field.mouseWheelMove (mouseAt (field, below, 0), notch (10.0f));
    EXPECT_EQ (display.value (2), 4.0f);

    field.mouseWheelMove (mouseAt (field, below, 0), notch (-40.0f));
    EXPECT_EQ (display.value (2), 0.25f);
    waitForCoalescedEnd();
}

TEST_F (LightFieldEditing, TheWheelIsIgnoredOutsideThePlotAndWhileAButtonIsHeld)
{
    HostRecorder host (display.band (0));
    const auto before = display.value (0);
    // y 500 lies below the 364 px plot.
    field.mouseWheelMove (mouseAt (field, { 20.0f, 500.0f }, 0), notch (0.42f)); // the control bar's strip
    // Inside the plot, but with the left button held the wheel must still do nothing.
    field.mouseWheelMove (mouseAt (field, { 20.0f, 300.0f }, left), notch (0.42f));
    EXPECT_EQ (host.calls, "");
    EXPECT_EQ (display.value (0), before);
}

TEST_F (LightFieldEditing, KeysSelectStepAndOpenTheEntry)
{
    HostRecorder host (display.band (0));

    // With no band selected the arrows are not the display's: they go on to the editor and host.
    for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey })
        EXPECT_FALSE (field.keyPressed (juce::KeyPress (key))) << key;
    EXPECT_EQ (field.getContour().getSelectedBand (), -1);
    EXPECT_EQ (host.calls, "");
    EXPECT_EQ (display.value (0), 1.0f);

    // Once a band is selected they step and select.
    field.getContour().selectBand (0, false);
    // Up from 1.0 is one grid step of x1.1.
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (field.getContour().getSelectedBand (), 0);
    EXPECT_NEAR (display.value (0), 1.1f, 1e-5);

    // Right moves the selection to band 1, and band 0's step burst ends at once rather than after
    // the quiet time.
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (field.getContour().getSelectedBand (), 1);
    EXPECT_EQ (host.calls, "bve") << "selecting another band closes the burst";

    // Shift+Down is one fine step down: 1 / 1.02.
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NEAR (display.value (1), 1.0f / 1.02f, 1e-5);

    // Return opens the exact-ratio entry of the selected band for typing.
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_NE (field.getContour().getEntry (1), nullptr);
    EXPECT_TRUE (field.getContour().getEntry (1)->isVisible());
    EXPECT_TRUE (field.getContour().getEntry (1)->isEditing());

    // Escape both deselects the band and hides its entry.
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (field.getContour().getSelectedBand (), -1);
    EXPECT_FALSE (field.getContour().getEntry (1)->isVisible());

    EXPECT_FALSE (field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "Return without a band is not ours";
    EXPECT_FALSE (field.keyPressed (juce::KeyPress ('a')));
    waitForCoalescedEnd();
}

TEST_F (LightFieldEditing, EveryWayOfTypingTwoGivesTwo)
{
    // Each spelling differs in where the x sits, in spaces, in a decimal part or in whitespace at
    // the ends. All must parse to 2.
    for (const auto* text : { "x2", "X 2", "2x", "2", " x2.0 " })
    {
        display.setPlain ("decayBand2", 1.0f);
        // Passing true opens the band's entry for editing, as the assert checks.
        field.getContour().selectBand (2, true);
        auto* entry = field.getContour().getEntry (2);
        ASSERT_TRUE (entry->isEditing());

        // The recorder is made after setPlain, so only the commit is recorded.
        HostRecorder host (display.band (2));
        entry->getTextEditor().setText (text, false);
        // Each commit must return true and send its own complete gesture.
        EXPECT_TRUE (entry->commitEdit()) << text;
        EXPECT_EQ (display.value (2), 2.0f) << text;
        EXPECT_EQ (host.calls, "bve") << text;
        EXPECT_EQ (entry->getCurrentValue(), 2.0f);
    }

    EXPECT_EQ (field.getContour().getEntry (2)->getName(), "decayBand2 exact ratio");
    field.frameTick();
    // The target text is refreshed by frameTick: the 2 s decay times ratio 2 gives 4.00 s.
    EXPECT_EQ (field.getContour().getTargetText (), "4.00 s target") << "decay 2 s times the ratio 2";
}

TEST_F (LightFieldEditing, EndingFromOutsideDropsTheTypingWhileAPressInTheDisplayAppliesIt)
{
    HostRecorder host (display.band (4));
    // Selects band 4 with its entry open and types the text without committing it.
    const auto typeInto = [this] (const char* text) {
        field.getContour().selectBand (4, true);
        field.getContour().getEntry (4)->getTextEditor().setText (text, false);
    };

    // Another control acting, the window closing or resizing, the display hidden or laid out
    // again: a half-typed ratio is torn down with the interaction, never applied.
    const std::pair<const char*, std::function<void()>> endings[] {
        { "another control", [this] { field.getContour().endInteraction (true); } },
        { "a new layout", [this] { field.setBounds (0, 0, 1000, 540); } },
        { "hiding", [this] { field.setVisible (false); field.setVisible (true); } },
    };

    for (const auto& [name, end] : endings)
    {
        typeInto ("x3");
        end();
        // After each ending the host has seen nothing, the ratio is still 1, the entry has stopped
        // editing and band 4 stays selected.
        EXPECT_EQ (host.calls, "") << name;
        EXPECT_EQ (display.value (4), 1.0f) << name;
        EXPECT_FALSE (field.getContour().getEntry (4)->isEditing()) << name;
        EXPECT_EQ (field.getContour().getSelectedBand (), 4) << name << " keeps the selection";
    }

    typeInto ("x0.5");
    // With false the typed text is still dropped, and the band is deselected as well.
    field.getContour().endInteraction (false);
    EXPECT_EQ (display.value (4), 1.0f);
    EXPECT_EQ (field.getContour().getSelectedBand (), -1) << "ending without keeping the selection deselects";

    // A press elsewhere in the display is the user leaving the field: what was typed counts.
    typeInto ("x3");
    // A point inside the plot but clear of every node, as the assert checks. Pressing there
    // commits the typed x3 in one gesture.
    const juce::Point<float> empty (500.0f, 330.0f);
    ASSERT_EQ (field.getContour().nodeAt (empty), -1);
    field.mouseDown (mouseAt (field, empty, left));
    field.mouseUp (mouseAt (field, empty, 0));
    EXPECT_EQ (host.calls, "bve");
    EXPECT_NEAR (display.value (4), 3.0f, 1.0e-6f);
}

TEST_F (LightFieldEditing, APressOutsideEveryNodeEndsTheSelection)
{
    // A click without movement selects band 2 and shows its entry.
    field.mouseDown (mouseAt (field, field.getContour().nodeCentre (2), left));
    field.mouseUp (mouseAt (field, field.getContour().nodeCentre (2), 0));
    ASSERT_EQ (field.getContour().getSelectedBand (), 2);
    ASSERT_TRUE (field.getContour().getEntry (2)->isVisible());

    const juce::Point<float> empty (500.0f, 330.0f);
    ASSERT_EQ (field.getContour().nodeAt (empty), -1);
    // A press on empty plot deselects, and the loop then checks that every one of the six entries
    // is hidden.
    field.mouseDown (mouseAt (field, empty, left));
    field.mouseUp (mouseAt (field, empty, 0));

    EXPECT_EQ (field.getContour().getSelectedBand (), -1);
    for (int band = 0; band < 6; ++band)
        EXPECT_FALSE (field.getContour().getEntry (band)->isVisible());
}

TEST_F (LightFieldEditing, NothingEditsInNonlinAndTheKeysReachTheEditor)
{
    // With space at 6, a frameTick puts the display into nonlin, which the assert confirms before
    // any input is tried.
    display.setPlain ("space", 6.0f);
    field.frameTick();
    ASSERT_TRUE (field.isNonlin());

    // One recorder and one starting value per band, so an edit to any band would show.
    std::vector<std::unique_ptr<HostRecorder>> hosts;
    std::vector<float> before;
    for (int band = 0; band < 6; ++band)
    {
        hosts.push_back (std::make_unique<HostRecorder> (display.band (band)));
        before.push_back (display.value (band));
    }

    // Every input route is tried: drag, double-click, wheel, all six keys, and the direct calls
    // selectBand and stepBand.
    drag (2, { 5000.0f });
    field.mouseDoubleClick (mouseAt (field, field.getContour().nodeCentre (1), left, 2));
    field.mouseWheelMove (mouseAt (field, { 300.0f, 300.0f }, 0), notch (0.42f));

    for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey,
                            juce::KeyPress::rightKey, juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
        EXPECT_FALSE (field.keyPressed (juce::KeyPress (key)));

    field.getContour().selectBand (3, true);
    field.getContour().stepBand (3, 1, false);

    for (int band = 0; band < 6; ++band)
    {
        EXPECT_EQ (hosts[(size_t) band]->calls, "") << "band " << band;
        EXPECT_EQ (display.value (band), before[(size_t) band]);
    }
    // Even the direct selectBand call is refused in nonlin.
    EXPECT_EQ (field.getContour().getSelectedBand (), -1);
    // prepareGesture returns false here, so no gesture can be opened.
    EXPECT_FALSE (field.getContour().prepareGesture ());
    EXPECT_TRUE (field.getTooltip().startsWith ("CONTOUR STORED"));
}

TEST_F (LightFieldEditing, AChangeOfSpaceEndsADragAndDeselects)
{
    HostRecorder host (display.band (1));
    const auto centre = field.getContour().nodeCentre (1);
    field.mouseDown (mouseAt (field, centre, left));
    field.mouseDrag (mouseAt (field, { centre.x, centre.y - 30.0f }, left));
    // Mid-drag the gesture is open, with a value sent but no end yet.
    ASSERT_EQ (host.calls, "bv");

    display.setPlain ("space", 3.0f);
    // The space change takes effect on the next frameTick, which closes the open gesture and drops
    // both the drag and the selection.
    field.frameTick();

    EXPECT_EQ (host.calls, "bve");
    EXPECT_EQ (field.getContour().getDraggedBand (), -1);
    EXPECT_EQ (field.getContour().getSelectedBand (), -1);

    // The rest of the drag changes nothing.
    field.mouseDrag (mouseAt (field, { centre.x, centre.y - 60.0f }, left));
    field.mouseUp (mouseAt (field, { centre.x, centre.y - 60.0f }, 0));
    EXPECT_EQ (host.calls, "bve");
}

TEST_F (LightFieldEditing, LosingFocusMidDragEndsTheDragInItsOneGesture)
{
    HostRecorder host (display.band (1));
    const auto centre = field.getContour().nodeCentre (1);
    field.mouseDown (mouseAt (field, centre, left));
    field.mouseDrag (mouseAt (field, { centre.x, centre.y - 30.0f }, left));
    ASSERT_EQ (host.calls, "bv");

    // Focus goes to another window mid-drag (nothing of the display's holds it).
    field.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (host.calls, "bve");
    EXPECT_EQ (field.getContour().getDraggedBand (), -1);
    const auto afterLoss = display.value (1);

    // The rest of that press opens no second gesture and moves nothing.
    field.mouseDrag (mouseAt (field, { centre.x, centre.y - 60.0f }, left));
    field.mouseDrag (mouseAt (field, { centre.x, centre.y - 90.0f }, left));
    field.mouseUp (mouseAt (field, { centre.x, centre.y - 90.0f }, 0));
    // Exactly one gesture start across the whole press, and the value frozen where the focus loss
    // left it.
    EXPECT_EQ (host.count ('b'), 1) << host.calls;
    EXPECT_TRUE (host.isOneGesture()) << host.calls;
    EXPECT_EQ (display.value (1), afterLoss);
}

TEST_F (LightFieldEditing, FineDragsAreATenthOfTheSameTravelAtEverySpeed)
{
    // The same 40 px upward, in many small events and in a few large ones.
    struct Pace { const char* name; int events; float pixelsPerEvent; };
    // Every pace covers the same 40 px: 40 x 1, 8 x 5 and 2 x 20.
    const Pace paces[] { { "slow", 40, 1.0f }, { "brisk", 8, 5.0f }, { "fast", 2, 20.0f } };

    for (const auto& pace : paces)
    {
        // Each run puts band 2 back to 1. Unlike drag(), the modifiers are on the press too.
        const auto octavesMoved = [&] (int modifiers) {
            display.setPlain ("decayBand2", 1.0f);
            const auto centre = field.getContour().nodeCentre (2);
            field.mouseDown (mouseAt (field, centre, left | modifiers));

            for (int i = 1; i <= pace.events; ++i)
                field.mouseDrag (mouseAt (field, { centre.x, centre.y - pace.pixelsPerEvent * (float) i }, left | modifiers));

            field.mouseUp (mouseAt (field, { centre.x, centre.y - 40.0f }, modifiers));
            return std::log2 ((double) display.value (2));
        };

        const auto coarse = octavesMoved (0);
        const auto fine = octavesMoved (plexa::ui::hostModifiers().fine);
        // Coarse 40 px is 80 / 131.04 ≈ 0.61 octaves and fine ≈ 0.061. The guard ensures the
        // coarse run really moved before the ratio is taken.
        ASSERT_GT (coarse, 0.5) << pace.name;
        EXPECT_NEAR (coarse / fine, 10.0, 0.01) << pace.name;
    }
}

TEST_F (LightFieldEditing, EveryGestureClaimsTheInteractionFirstAndNoneStartsInsideAnEnding)
{
    // TwoControls supplies a coordinator and a second control, `other`. Joining makes the display
    // take part in the same claims.
    plexa::testing::TwoControls window;
    field.getContour().joinCoordinator (&window.coordinator);
    HostRecorder host (display.band (2));

    // While `other` is being ended, it tries to start a drag and a wheel step on the display.
    // Neither may begin inside that ending, so the host stays silent and nothing is selected.
    window.other.onEnd = [&]
    {
        drag (2, { 5000.0f });
        field.mouseWheelMove (mouseAt (field, { field.getContour().nodeCentre (2).x, 340.0f }, 0), notch (0.42f));
    };
    ASSERT_TRUE (window.coordinator.endAllBut (nullptr));
    EXPECT_EQ (window.other.ended, 1);
    EXPECT_EQ (host.calls, "");
    EXPECT_EQ (field.getContour().getSelectedBand (), -1);

    window.other.onEnd = nullptr;
    // Once the hook is gone, a drag first ends `other` (its second end) and only then edits,
    // sending one complete gesture.
    drag (2, { 5000.0f });
    EXPECT_EQ (window.other.ended, 2);
    EXPECT_EQ (display.value (2), 0.25f);
    EXPECT_EQ (host.calls, "bve");
}

TEST_F (LightFieldEditing, AnotherControlMayDestroyTheDisplayAsItsInteractionEnds)
{
    HostRecorder host (display.band (2));
    plexa::testing::TwoControls window;
    display.field->getContour().joinCoordinator (&window.coordinator);
    // Ending `other` destroys the display's field. Later lines go through display.field because
    // the fixture's `field` reference would dangle.
    window.other.onEnd = [this] { display.field.reset(); };

    const auto centre = display.field->getContour().nodeCentre (2);
    // The press claims the coordinator, which ends `other` and so destroys the field inside
    // mouseDown. The call must return without editing anything.
    display.field->mouseDown (mouseAt (*display.field, centre, left));
    EXPECT_EQ (display.field, nullptr);
    EXPECT_EQ (host.calls, "");
}

TEST_F (LightFieldEditing, DestroyingTheDisplayMidDragClosesTheGesture)
{
    HostRecorder host (display.band (3));
    const auto centre = field.getContour().nodeCentre (3);
    field.mouseDown (mouseAt (field, centre, left));
    field.mouseDrag (mouseAt (field, { centre.x, centre.y + 40.0f }, left));
    // Destroying the field mid-drag must still close the gesture it had opened.
    display.field.reset();
    EXPECT_EQ (host.calls, "bve");
}

TEST_F (LightFieldEditing, TooltipsFollowThePointer)
{
    EXPECT_TRUE (field.getTooltip().startsWith ("DECAY CONTOUR"));

    // A point 3 px right of and 2 px below node 5's centre still counts as hovering band 5.
    field.mouseMove (mouseAt (field, field.getContour().nodeCentre (5) + juce::Point<float> (3.0f, 2.0f), 0));
    EXPECT_EQ (field.getContour().getHoveredBand (), 5);
    EXPECT_TRUE (field.getTooltip().startsWith ("DECAY AIR"));

    // Leaving the display brings back the general contour tooltip.
    field.mouseExit (mouseAt (field, { 2000.0f, 2000.0f }, 0));
    EXPECT_TRUE (field.getTooltip().startsWith ("DECAY CONTOUR"));
}

TEST_F (LightFieldEditing, NoTooltipCoversABandsValueWhileTheWheelOrADragShowsIt)
{
    const auto centre = field.getContour().nodeCentre (2);
    field.mouseMove (mouseAt (field, centre, 0));
    // While the wheel shows the band's value, the tooltip is empty.
    field.mouseWheelMove (mouseAt (field, centre, 0), notch (0.42f));
    EXPECT_EQ (field.getTooltip(), juce::String());

    field.mouseDown (mouseAt (field, field.getContour().nodeCentre (4), left));
    // A drag in progress also clears the tooltip.
    field.mouseDrag (mouseAt (field, field.getContour().nodeCentre (4) + juce::Point<float> (0.0f, 30.0f), left));
    EXPECT_EQ (field.getTooltip(), juce::String());
}

TEST_F (LightFieldEditing, TinyPlotsAndUnknownRatesAreSafe)
{
    // The sizes cover zero size, a few pixels, a narrow field and a field short enough that its
    // reserves could exceed it.
    for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { 3, 2 }, std::pair { 95, 200 }, std::pair { 1100, 199 } })
    {
        // At each size the band is selected and its entry placed before the frame, so layout runs
        // with an entry to fit.
        field.setBounds (0, 0, w, h);
        field.getContour().selectBand (2, false);
        field.getContour().positionEntry ();
        field.frameTick();

        const auto plot = field.getPlotBounds();
        // The plot's size must never come out negative, however small the field is.
        EXPECT_GE (plot.getWidth(), 0.0f);
        EXPECT_GE (plot.getHeight(), 0.0f);

        const auto entry = field.getContour().getEntry (2)->getBounds();
        EXPECT_GE (entry.getWidth(), 0);
        EXPECT_GE (entry.getHeight(), 0);

        // A drag, a wheel step and an ending at a degenerate size must run without failing.
        // endInteraction (false) clears the selection before the next size.
        drag (2, { 5000.0f });
        field.mouseWheelMove (mouseAt (field, { 1.0f, 1.0f }, 0), notch (0.42f));
        field.getContour().endInteraction (false);

        // The snapshot is at least 1 x 1, so even the 0 x 0 case paints.
        auto image = field.createComponentSnapshot ({ 0, 0, juce::jmax (1, w), juce::jmax (1, h) }, false, 1.0f);
        (void) image;
    }
    // Lets the wheel steps' gestures close before the fixture is torn down.
    waitForCoalescedEnd();
}
TEST (LightFieldInTheEditor, ClosingOrResizingDropsAHalfTypedValueAsAKnobDoes)
{
    NimbReverbAudioProcessor processor;
    using Editor = NimbReverbAudioProcessorEditor;

    struct Field
    {
        const char* name;
        const char* parameterId;
        std::function<plexa::ui::ParameterValueEntry& (Editor&)> open;
    };

    // The band's ratio entry on the display and the DECAY knob's entry are put through the same
    // closing and resizing checks.
    const Field fields[] {
        { "band ratio", "decayBand3", [] (Editor& e) -> plexa::ui::ParameterValueEntry& {
              e.getDisplay().getContour().selectBand (3, true);
              return *e.getDisplay().getContour().getEntry (3);
          } },
        { "DECAY knob", "decay", [] (Editor& e) -> plexa::ui::ParameterValueEntry& {
              auto& entry = *e.getHeroKnob (2).getEntry();
              entry.beginEdit();
              return entry;
          } },
    };

    for (const auto& f : fields)
    {
        // Each case builds a fresh editor, so the close and resize runs do not share any state.
        for (const auto closing : { false, true })
        {
            auto* parameter = processor.getParameterTree().getParameter (f.parameterId);
            const auto before = parameter->getValue();
            auto editor = std::make_unique<Editor> (processor);
            auto& entry = f.open (*editor);
            ASSERT_TRUE (entry.isEditing()) << f.name;
            // Typed but never committed.
            entry.getTextEditor().setText ("3", false);

            // The recorder is made after typing, so only what closing or resizing sends is
            // counted.
            HostRecorder host (*parameter);

            if (closing)
            {
                // Destroying the editor also destroys the entry, so after this only the parameter
                // is checked.
                editor.reset();
            }
            else
            {
                // The resize lays the editor out again, which must end the entry's editing.
                editor->setSize (1200, 807);
                EXPECT_FALSE (entry.isEditing()) << f.name;
            }

            EXPECT_EQ (host.calls, "") << f.name << (closing ? " on closing" : " on resizing");
            // The half-typed 3 must not have reached the parameter.
            EXPECT_EQ (parameter->getValue(), before) << f.name;
        }
    }
}
} // namespace

/*
 * Drives GestureCoalescer, FeelSlider and ParameterValueEntry against a real parameter (0 to 500,
 * default 100) and checks what a host would see. HostRecorder listens to that parameter and logs
 * each begin, value and end call with its time, so a whole exchange reads as a string such as
 * "bvvvvve". Gestures that close on an idle timer only close while pumpMessagesFor runs the
 * message queue, so those tests step, pump past the idle time, then check both the sequence and
 * the delay. Other tests re-enter or delete the control from inside a host or window hook and
 * expect nothing further to reach the host.
 */
#include "toolkit/ScriptedParticipant.h"
#include "toolkit/TestParameterHost.h"
#include "ui/FeelSlider.h"
#include "ui/GestureCoalescer.h"
#include "ui/HostModifiers.h"
#include "ui/ParameterValueEntry.h"
#include "ui/ParseNumber.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace juce
{
// JUCE's own message pump step; the test binary has no dispatch loop of its own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// Runs queued messages and timers for the given wall-clock time, sleeping 1 ms whenever the queue
// is empty. It returns only once the time is up, even if nothing was dispatched, so idle timers
// get a chance to fire inside the test.
void pumpMessagesFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// A time parameter owned by a bare processor.
struct HostProcessor : plexa::testing::TestParameterHost<juce::AudioParameterFloat>
{
    // A 0 to 500 range with default 100: five steps of 10 reach 150, and the value entry's error
    // text quotes these bounds.
    HostProcessor()
        : TestParameterHost (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "time", 1 }, "Time",
                                                                          juce::NormalisableRange<float> { 0.0f, 500.0f }, 100.0f))
    {
    }
};

// Records what the host would see, with the time of each call.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    // For gesture calls `value` is 0; `atMs` comes from the high-resolution millisecond counter so
    // it can be compared with pumpMessagesFor's clock.
    struct Call { char kind; float value; double atMs; };   // 'b'egin, 'v'alue, 'e'nd

    // Registers on construction and unregisters on destruction, so the recorder must be destroyed
    // before the parameter it listens to.
    explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override { record ('v', value); }
    void parameterGestureChanged (int, bool starting) override { record (starting ? 'b' : 'e', 0.0f); }

    // The call is logged before the hooks run, so a hook that re-enters the code under test sees
    // its own triggering call already recorded.
    void record (char kind, float value)
    {
        calls.push_back ({ kind, value, juce::Time::getMillisecondCounterHiRes() });

        if (kind == 'b' && onBegin) onBegin();
        if (kind == 'v' && onValue) onValue();
    }

    int count (char kind) const
    {
        return (int) std::count_if (calls.begin(), calls.end(), [kind] (const Call& c) { return c.kind == kind; });
    }

    // Concatenates the kind letters in arrival order, e.g. begin, five values and end give
    // "bvvvvve".
    std::string sequence() const
    {
        std::string s;
        for (const auto& c : calls) s += c.kind;
        return s;
    }

    // Searches from the newest call backwards and returns -1 when no call of that kind was
    // recorded.
    double lastTime (char kind) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->kind == kind) return it->atMs;
        return -1.0;
    }

    juce::AudioProcessorParameter& parameter;
    std::vector<Call> calls;
    std::function<void()> onBegin, onValue;
};

// Builds an event on the main mouse source with the target as both event and originator component
// and the mouse-down position equal to the current position. Tests pass explicit times where
// events must differ from one another.
juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position, int modifierFlags,
                               juce::Time time = juce::Time::getCurrentTime())
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (modifierFlags),
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, time,
             position, time, 1, false };
}

// A vertical wheel delta that is not reversed, smooth or inertial.
juce::MouseWheelDetails notch (float deltaY) { return { 0.0f, deltaY, false, false, false }; }

// Left button flag, or-ed with modifier flags to form press and drag events.
constexpr int left = juce::ModifierKeys::leftButtonModifier;

// The end of a coalesced gesture comes 400 to 460 ms after the last step; timers on a busy test
// machine may run late, so only the lower bound is exact.
void expectEndsAfterIdleTime (const HostRecorder& host, double lastStepMs)
{
    // If the last step landed at 1000 ms and the end at 1420 ms, the delay is 420 and passes; the
    // 600 upper bound leaves room for late timers.
    const auto delay = host.lastTime ('e') - lastStepMs;
    EXPECT_GE (delay, 399.0);
    EXPECT_LE (delay, 600.0);
}

struct UiGestures : ::testing::Test
{
    // Member order matters: the recorder, declared last, is destroyed first and so removes its
    // listener while the parameter still exists.
    HostProcessor processor;
    juce::AudioParameterFloat& parameter = *processor.parameter;
    HostRecorder host { parameter };

    // The fine step is a tenth of the coarse one, e.g. 10 gives 1.
    plexa::ui::FeelSpec linearFeel (double step)
    {
        plexa::ui::FeelSpec feel;
        feel.mode = plexa::ui::FeelSpec::Mode::linear;
        feel.step = step;
        feel.fineStep = step / 10.0;
        return feel;
    }

    // After five steps of 10 from 100: one gesture, still open, that ends on
    // its own once the steps have stopped.
    void expectFiveStepsInOneGestureEndingWhenQuiet()
    {
        // Taken before pumping so the idle delay is measured from the last value, not from the end
        // of the steps.
        const auto lastStep = host.lastTime ('v');
        EXPECT_EQ (host.sequence(), "bvvvvv");
        // 100 + 5 × 10 = 150.
        EXPECT_FLOAT_EQ (parameter.get(), 150.0f);

        // 700 ms exceeds the 460 ms upper end of the idle delay, so the end must have arrived by
        // now.
        pumpMessagesFor (700);
        EXPECT_EQ (host.sequence(), "bvvvvve");
        expectEndsAfterIdleTime (host, lastStep);
    }
};
} // namespace

//==============================================================================
TEST_F (UiGestures, CoalescerWrapsABurstOfStepsInOneGestureThatEndsWhenQuiet)
{
    plexa::ui::GestureCoalescer coalescer;
    coalescer.bind (&parameter);

    for (int i = 0; i < 5; ++i)
    {
        // Steps are 50 ms apart, far shorter than the idle time, so all five belong to one
        // gesture.
        coalescer.stepBy (1, linearFeel (10.0), false);
        pumpMessagesFor (50);
    }

    expectFiveStepsInOneGestureEndingWhenQuiet();

    // Once the first gesture has closed, a new step opens a second one, and endNow closes it at
    // once without waiting, giving the trailing "bve".
    coalescer.stepTo (20.0f);
    coalescer.endNow();
    EXPECT_EQ (host.sequence(), "bvvvvvebve");
}

TEST_F (UiGestures, CoalescerIgnoresAHostThatStepsAgainFromInsideItsCallback)
{
    plexa::ui::GestureCoalescer coalescer;
    coalescer.bind (&parameter);
    // Both hooks try to step from inside the host's callbacks; the expected "bve" and final 200
    // show those re-entrant steps change nothing.
    host.onBegin = [&] { coalescer.stepTo (400.0f); };
    host.onValue = [&] { coalescer.stepTo (300.0f); };

    coalescer.stepTo (200.0f);
    coalescer.endNow();

    EXPECT_EQ (host.sequence(), "bve");
    EXPECT_FLOAT_EQ (parameter.get(), 200.0f);
}

TEST_F (UiGestures, CoalescerEndsItsGestureWhenDestroyedOrRebound)
{
    auto coalescer = std::make_unique<plexa::ui::GestureCoalescer>();
    coalescer->bind (&parameter);

    // Destroyed by the host while it handles the value: the end still follows.
    host.onValue = [&] { coalescer.reset(); };
    // The coalescer is deleted while the value callback is still running, yet the end call is
    // still recorded after it.
    coalescer->stepTo (200.0f);
    EXPECT_EQ (host.sequence(), "bve");

    host.onValue = nullptr;
    plexa::ui::GestureCoalescer rebound;
    rebound.bind (&parameter);
    rebound.stepTo (250.0f);
    // Unbinding closes the open gesture, and the step after it sends nothing, so the log grows by
    // exactly one "bve".
    rebound.bind (nullptr);
    rebound.stepTo (260.0f);
    EXPECT_EQ (host.sequence(), "bvebve");
}

//==============================================================================
namespace
{
// Builds a FeelSlider with a rotary drag, no text box and absolute dragging, then connects it to
// the parameter through a slider attachment.
struct AttachedSlider
{
    explicit AttachedSlider (juce::RangedAudioParameter& p, plexa::ui::FeelSpec feel)
    {
        slider = std::make_unique<plexa::ui::FeelSlider>();
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setVelocityBasedMode (false);
        slider->setMouseDragSensitivity (500);   // one value unit per pixel on a 0..500 range
        slider->setFeel (feel);
        slider->setSize (100, 100);
        // Created last, after feel and size are set, so the attachment connects to a fully
        // configured slider.
        attachment = std::make_unique<juce::SliderParameterAttachment> (p, *slider);
    }

    ~AttachedSlider()
    {
        // The attachment holds a reference to the slider, so it is released first.
        attachment.reset();
        slider.reset();
    }

    std::unique_ptr<plexa::ui::FeelSlider> slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};
} // namespace

TEST_F (UiGestures, FeelSliderSendsOneHostGesturePerWheelBurst)
{
    AttachedSlider knob (parameter, linearFeel (10.0));
    auto& slider = *knob.slider;
    const auto start = juce::Time::getCurrentTime();

    for (int i = 0; i < 5; ++i)
    {
        // Timestamps 40 ms apart make each pair of calls a distinct event; five events must
        // produce five steps of 10 to reach 150.
        const auto e = mouseEventAt (slider, { 50, 50 }, 0, start + juce::RelativeTime::milliseconds (i * 40));
        slider.mouseWheelMove (e, notch (0.42f));
        slider.mouseWheelMove (e, notch (0.42f));   // the same event delivered twice counts once
        pumpMessagesFor (40);
    }

    expectFiveStepsInOneGestureEndingWhenQuiet();
}

TEST_F (UiGestures, FeelSliderClosesAStepGestureBeforeAPress)
{
    AttachedSlider knob (parameter, linearFeel (10.0));
    plexa::testing::TwoControls window;
    // The slider reports its interactions to the window's owner, so the counters on `window.other`
    // show how often this slider claimed the window.
    knob.slider->setInteractionOwner (&window.owner);

    knob.slider->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    knob.slider->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (window.other.ended, 1);   // one claim for the whole run of steps

    const auto press = mouseEventAt (*knob.slider, { 50, 50 }, left);
    // A press without drag: the open step gesture must end first, then the press opens and closes
    // its own gesture with no value, giving "bvv" then "e" then "be".
    knob.slider->mouseDown (press);
    knob.slider->mouseUp (press);

    // The press makes a second claim, and the owner itself is never ended.
    EXPECT_EQ (window.other.ended, 2);
    EXPECT_EQ (window.owner.ended, 0);
    EXPECT_EQ (host.sequence(), "bvvebe");
}

TEST (UiFeelSlider, DestroyingTheSliderEndsAnOpenStepGesture)
{
    struct DragRecorder : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override { ++started; }
        void sliderDragEnded (juce::Slider*) override { ++ended; }
        int started = 0, ended = 0;
    } drags;

    auto slider = std::make_unique<plexa::ui::FeelSlider>();
    // No parameter is attached here; the drag-start and drag-end callbacks stand in for host
    // gestures.
    slider->setRange (0.0, 10.0);
    slider->addListener (&drags);
    slider->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    // Relative to the 0 to 10 range the expected steps of 0.5 and 0.1 are 5 % and 1 %.
    slider->keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0));

    // Both key steps share one open drag that has not ended yet.
    EXPECT_EQ (drags.started, 1);
    EXPECT_EQ (drags.ended, 0);
    EXPECT_NEAR (slider->getValue(), 0.5 + 0.1, 1e-9);   // one coarse and one fine proportional step

    // Destroying the slider must report the end of the still open drag.
    slider.reset();
    EXPECT_EQ (drags.ended, 1);
}

TEST_F (UiGestures, FeelSliderDeletedByItsHookOnAPressSendsNothing)
{
    AttachedSlider knob (parameter, linearFeel (10.0));
    plexa::testing::TwoControls window;
    knob.slider->setInteractionOwner (&window.owner);
    // The hook deletes the slider and its attachment while the press is still being handled.
    window.other.onEnd = [&] { knob.attachment.reset(); knob.slider.reset(); };

    // Kept as a raw pointer because `knob.slider` is reset during mouseDown; the slider must not
    // be used after that call returns.
    auto* slider = knob.slider.get();
    slider->mouseDown (mouseEventAt (*slider, { 50, 50 }, left));

    EXPECT_EQ (knob.slider, nullptr);
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (UiGestures, FeelSliderResetClickIsOneGestureToTheReturnValue)
{
    AttachedSlider knob (parameter, linearFeel (10.0));
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (300.0f));
    // The return value of 100 is the parameter's default; an empty ModifierKeys means no extra
    // modifier is demanded for the return click.
    knob.slider->setDoubleClickReturnValue (true, 100.0, juce::ModifierKeys());
    // Cleared so only the reset click's calls are checked, not the setup value of 300.
    host.calls.clear();

    const auto press = mouseEventAt (*knob.slider, { 50, 50 }, left | plexa::ui::hostModifiers().reset);
    knob.slider->mouseDown (press);
    knob.slider->mouseUp (press);

    EXPECT_EQ (host.sequence(), "bve");
    EXPECT_FLOAT_EQ (parameter.get(), 100.0f);
}

TEST_F (UiGestures, FeelSliderFineDragSlowsFromWhereTheKnobIsWithoutAJump)
{
    AttachedSlider knob (parameter, linearFeel (10.0));
    auto& slider = *knob.slider;
    const auto fine = plexa::ui::hostModifiers().fine;

    // With a sensitivity of 500 on a 0 to 500 range, one pixel moves one value unit: 40 pixels
    // from 100 gives 140.
    slider.mouseDown (mouseEventAt (slider, { 0, 0 }, left));
    slider.mouseDrag (mouseEventAt (slider, { 40, 0 }, left));
    EXPECT_NEAR (slider.getValue(), 140.0, 0.5);

    // The next 40 pixels with fine held move a tenth as far, 140 + 4 = 144, measured from the
    // knob's current value rather than the press point.
    slider.mouseDrag (mouseEventAt (slider, { 80, 0 }, left | fine));
    EXPECT_NEAR (slider.getValue(), 144.0, 0.5);

    // Releasing fine returns to full speed from 144, so 10 more pixels give 154.
    slider.mouseDrag (mouseEventAt (slider, { 90, 0 }, left));
    EXPECT_NEAR (slider.getValue(), 154.0, 0.5);
    slider.mouseUp (mouseEventAt (slider, { 90, 0 }, 0));

    // Switching between coarse and fine mid-drag stays within one host gesture.
    EXPECT_EQ (host.count ('b'), 1);
    EXPECT_EQ (host.count ('e'), 1);
}

TEST (UiFeelSlider, FineVelocityDragIsATenthOfTheSameTravelAtEverySpeed)
{
    // The knobs' setup: velocity-sensitive rotary drags that no modifier swaps off.
    const auto configure = [] (juce::Slider& s) {
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setVelocityBasedMode (true);
        // Sensitivity 0.85, threshold 1, offset 0.05, no key to swap modes, and only the ctrl, alt
        // and command combination listed as a swap modifier.
        s.setVelocityModeParameters (0.85, 1, 0.05, false, juce::ModifierKeys::ctrlAltCommandModifiers);
        s.setRange (0.0, 1.0);
        s.setSize (100, 100);
    };

    juce::Slider plain;
    plexa::ui::FeelSlider slider;
    configure (plain);
    configure (slider);
    const auto fine = plexa::ui::hostModifiers().fine;

    // Drags upward from the middle; each event's modifiers come from `modsOfEvent`.
    const auto travel = [] (juce::Slider& s, int events, float pixelsPerEvent, std::function<int (int)> modsOfEvent) {
        // Reset without notification so every run starts from 0.5 with nothing sent.
        s.setValue (0.5, juce::dontSendNotification);
        s.mouseDown (mouseEventAt (s, { 50, 50 }, left | modsOfEvent (0)));

        for (int i = 1; i <= events; ++i)
            s.mouseDrag (mouseEventAt (s, { 50, 50 - pixelsPerEvent * (float) i }, left | modsOfEvent (i)));

        s.mouseUp (mouseEventAt (s, { 50, 50 - pixelsPerEvent * (float) events }, 0));
        // Returns the signed travel from 0.5 so runs on different sliders can be compared.
        return s.getValue() - 0.5;
    };

    struct Pace { const char* name; int events; float pixelsPerEvent; };
    // Each pace covers the same 40 pixels: 40 × 1, 8 × 5 and 2 × 20.
    const Pace paces[] { { "slow", 40, 1.0f }, { "brisk", 8, 5.0f }, { "fast", 2, 20.0f } };

    for (const auto& pace : paces)
    {
        const auto juceMove = travel (plain, pace.events, pace.pixelsPerEvent, [] (int) { return 0; });
        const auto coarse = travel (slider, pace.events, pace.pixelsPerEvent, [] (int) { return 0; });
        const auto fineMove = travel (slider, pace.events, pace.pixelsPerEvent, [fine] (int) { return fine; });

        EXPECT_NEAR (coarse, juceMove, 1e-12) << pace.name << ": the coarse drag keeps JUCE's velocity feel";
        EXPECT_NEAR (coarse / fineMove, 10.0, 1e-6) << pace.name;
    }

    // Fine held for the middle third of a drag slows that third alone, without a jump.
    const auto third = travel (slider, 5, 5.0f, [] (int) { return 0; });
    // Events 6 to 10 are fine, so the travel is a coarse third, a tenth of a third and another
    // coarse third: 1 + 0.1 + 1 = 2.1 thirds.
    const auto mixed = travel (slider, 15, 5.0f, [fine] (int i) { return i > 5 && i <= 10 ? fine : 0; });
    EXPECT_NEAR (mixed, 2.1 * third, 1e-12);
}

TEST_F (UiGestures, FeelSliderPullsDraggedValuesOntoTheMagnetGridUnlessFine)
{
    auto feel = linearFeel (10.0);
    feel.snapGrid = 1.0;
    feel.snapTolerance = 0.15;
    feel.detentValue = 100.0;
    feel.detentRadius = 3.0;

    AttachedSlider knob (parameter, feel);
    auto& slider = *knob.slider;
    using Drag = juce::Slider::DragMode;

    struct Case { double attempted; Drag mode; double expected; };
    // Grid 1 with tolerance 0.15: 12.1 and 11.86 lie within 0.15 of 12 and snap, 12.2 is 0.2 away
    // and stays. The detent at 100 with radius 3 takes 102.9, though 103 is nearer; 103.1 lies
    // outside the radius and falls to the grid. Without a drag nothing is pulled.
    const Case cases[] = {
        { 12.1, Drag::absoluteDrag, 12.0 },
        { 12.2, Drag::absoluteDrag, 12.2 },
        { 11.86, Drag::velocityDrag, 12.0 },
        { 102.9, Drag::absoluteDrag, 100.0 },   // the detent wins within its radius
        { 103.1, Drag::absoluteDrag, 103.0 },
        { 12.1, Drag::notDragging, 12.1 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (slider.snapValue (c.attempted, c.mode), c.expected, 1e-9) << c.attempted;

    // While the fine modifier is held nothing is pulled.
    slider.mouseDown (mouseEventAt (slider, { 0, 0 }, left | plexa::ui::hostModifiers().fine));
    EXPECT_NEAR (slider.snapValue (12.1, Drag::absoluteDrag), 12.1, 1e-9);
    EXPECT_NEAR (slider.snapValue (101.0, Drag::absoluteDrag), 101.0, 1e-9);
    slider.mouseUp (mouseEventAt (slider, { 0, 0 }, 0));
}

//==============================================================================
namespace
{
// Each test gets a fresh entry on the fixture's parameter, showing one decimal with " ms" and
// parsing numbers with an empty suffix.
struct UiValueEntry : UiGestures
{
    std::unique_ptr<plexa::ui::ParameterValueEntry> entry;

    void SetUp() override
    {
        entry = std::make_unique<plexa::ui::ParameterValueEntry> (parameter, "Time", "TIME - test");
        entry->setValueTextFunctions ([] (float v) { return juce::String (v, 1) + " ms"; },
                                      [] (const juce::String& t) { return plexa::ui::parseNumberWithSuffix (t, ""); });
        entry->setSize (120, 40);
        // Cleared so each test starts from an empty log.
        host.calls.clear();
    }

    void type (const juce::String& text)
    {
        // Opens editing, then replaces the text without a change notification so commitEdit reads
        // exactly the typed string.
        entry->beginEdit();
        entry->getTextEditor().setText (text, false);
    }
};
} // namespace

TEST_F (UiValueEntry, CommitsUsableTypedValuesAndKeepsTheOthersOpenWithTheRange)
{
    struct Case { const char* text; std::optional<float> committed; };
    // Surrounding spaces are accepted and both bounds are inclusive; a suffix, words, an
    // out-of-range magnitude, nan and values just outside 0 to 500 are rejected.
    const Case cases[] = {
        { "250", 250.0f },
        { "  42.5  ", 42.5f },
        { "500", 500.0f },
        { "250ms", std::nullopt },
        { "letters", std::nullopt },
        { "1e40", std::nullopt },
        { "nan", std::nullopt },
        { "501", std::nullopt },
        { "-1", std::nullopt },
    };

    for (const auto& c : cases)
    {
        // Cleared per case so each case's log stands alone.
        host.calls.clear();
        type (c.text);
        const auto finished = entry->commitEdit();

        if (c.committed.has_value())
        {
            EXPECT_TRUE (finished) << c.text;
            EXPECT_FALSE (entry->isEditing()) << c.text;
            EXPECT_EQ (host.sequence(), "bve") << c.text;
            EXPECT_FLOAT_EQ (parameter.get(), *c.committed) << c.text;
        }
        else
        {
            EXPECT_FALSE (finished) << c.text;
            EXPECT_TRUE (entry->isShowingError()) << c.text;
            // A rejected edit stays open with the typed text kept for correction.
            EXPECT_EQ (entry->getTextEditor().getText(), c.text);
            // The range in the error text is formatted with the entry's value text function, hence
            // "0.0 ms" and "500.0 ms".
            EXPECT_EQ (entry->getTextEditor().getTooltip(), "Invalid value. Enter 0.0 ms to 500.0 ms") << c.text;
            EXPECT_EQ (entry->getDescription(), "Invalid value. Enter 0.0 ms to 500.0 ms") << c.text;
            EXPECT_TRUE (host.calls.empty()) << c.text;
            // Cancelled so the next case opens a fresh edit.
            entry->cancelEdit();
        }
    }
}

TEST_F (UiValueEntry, CommittingUnchangedOrEqualTextSendsNothing)
{
    type ("100.0 ms");   // the starting text itself
    EXPECT_TRUE (entry->commitEdit());

    type ("100");        // a different text for the value already set
    EXPECT_TRUE (entry->commitEdit());

    // Both texts parse to the current 100, so neither commit touches the host.
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (UiValueEntry, TypingAfterAnErrorClearsItAndEscapeLeavesTheParameterAlone)
{
    type ("oops");
    EXPECT_FALSE (entry->commitEdit());
    ASSERT_TRUE (entry->isShowingError());

    // Setting the same text again, even with notification, leaves the error showing; only a real
    // change clears it.
    entry->getTextEditor().setText ("oops", true);
    // Pumped so any posted text change notification is delivered before the check.
    pumpMessagesFor (20);
    EXPECT_TRUE (entry->isShowingError());

    entry->getTextEditor().setText ("oops2", true);
    pumpMessagesFor (20);
    EXPECT_FALSE (entry->isShowingError());
    // Once the error clears, the tooltip returns to the description passed at construction.
    EXPECT_EQ (entry->getTextEditor().getTooltip(), "TIME - test");

    // Escape is consumed and leaves editing with nothing sent.
    EXPECT_TRUE (entry->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (entry->isEditing());
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (UiValueEntry, ArrowKeysCoalesceAndLeavingTheEntryEndsTheGestureAtOnce)
{
    entry->setFeel (linearFeel (10.0));

    for (int i = 0; i < 5; ++i)
        entry->keyPressed (juce::KeyPress (juce::KeyPress::upKey));

    EXPECT_EQ (host.sequence(), "bvvvvv");
    EXPECT_FLOAT_EQ (parameter.get(), 150.0f);

    // Leaving the entry closes the open step gesture immediately instead of waiting for the idle
    // timer.
    entry->mouseExit (mouseEventAt (*entry, { -5, -5 }, 0));
    EXPECT_EQ (host.sequence(), "bvvvvve");

    const auto start = juce::Time::getCurrentTime();
    // Three downward notches 1 ms apart step 150 down to 120 and close only after the idle time.
    for (int i = 0; i < 3; ++i)
        entry->mouseWheelMove (mouseEventAt (*entry, { 5, 5 }, 0, start + juce::RelativeTime::milliseconds (i)),
                               notch (-0.42f));

    const auto lastStep = host.lastTime ('v');
    pumpMessagesFor (700);
    EXPECT_EQ (host.sequence(), "bvvvvvebvvve");
    EXPECT_FLOAT_EQ (parameter.get(), 120.0f);
    expectEndsAfterIdleTime (host, lastStep);
}

TEST_F (UiValueEntry, ResetClickSendsTheDefaultInOneGestureUnlessTheHookDeletesTheEntry)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (300.0f));
    host.calls.clear();

    const auto resetClick = mouseEventAt (*entry, { 5, 5 }, left | plexa::ui::hostModifiers().reset);
    // A reset click sends the parameter default of 100 in one gesture and does not open the text
    // editor.
    entry->mouseDown (resetClick);
    EXPECT_EQ (host.sequence(), "bve");
    EXPECT_FLOAT_EQ (parameter.get(), 100.0f);
    EXPECT_FALSE (entry->isEditing());

    parameter.setValueNotifyingHost (parameter.convertTo0to1 (300.0f));
    host.calls.clear();
    plexa::testing::TwoControls window;
    entry->setInteractionOwner (&window.owner);
    // The hook deletes the entry while it handles the press; no host call may follow.
    window.other.onEnd = [&] { entry.reset(); };
    // Raw pointer kept because `entry` is reset inside mouseDown.
    auto* doomed = entry.get();
    doomed->mouseDown (mouseEventAt (*doomed, { 5, 5 }, left | plexa::ui::hostModifiers().reset));

    EXPECT_EQ (entry, nullptr);
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (UiValueEntry, DisallowedOrDisabledEntriesTakeNoSteps)
{
    entry->setFeel (linearFeel (10.0));
    plexa::testing::TwoControls window;
    entry->setInteractionOwner (&window.owner);

    // While the window ends interactions (a host call made from inside an ending), nothing starts.
    window.other.onEnd = [&]
    {
        EXPECT_TRUE (entry->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));   // consumed, without effect
        entry->beginEdit();
        EXPECT_FALSE (entry->isEditing());
    };
    // Ending everything but no control ends `other` once, which runs the hook above.
    ASSERT_TRUE (window.coordinator.endAllBut (nullptr));
    ASSERT_EQ (window.other.ended, 1);

    // With no window owner, disabling the entry alone makes it refuse the key, returning false.
    entry->setInteractionOwner (nullptr);
    entry->setEnabled (false);
    EXPECT_FALSE (entry->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (host.calls.empty());
}

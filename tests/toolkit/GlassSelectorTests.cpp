/*
 * Drives `SegmentSelector` through arrow keys, presses, wheel steps and host-side changes.
 * `HostLog` turns the parameter's gesture and value notifications into a string such as "bv3e",
 * which each case compares with the one it expects. `Fixture` builds a choice parameter with one
 * more choice than the selector has labels, then the selector, then the log.
 */
#include <gtest/gtest.h>

#include "glass/SegmentSelector.h"
#include "toolkit/TestParameterHost.h"

#include <string>

namespace
{
using plexa::glass::SegmentSelector;

juce::StringArray choiceNames (int numChoices)
{
    juce::StringArray choices;
    for (int i = 0; i < numChoices; ++i)
        choices.add ("Choice " + juce::String (i));
    return choices;
}

// A space-like choice parameter owned by a bare processor.
struct ChoiceHost : plexa::testing::TestParameterHost<juce::AudioParameterChoice>
{
    // Hands a new choice parameter with `numChoices` choices, starting at `initialIndex`, to the
    // host base.
    ChoiceHost (int numChoices, int initialIndex)
        : TestParameterHost (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "space", 1 }, "Space",
                                                                           choiceNames (numChoices), initialIndex))
    {
    }
};

/** What the host sees, as text: "b" begin, "v<index>" a value, "e" end. */
struct HostLog : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and removes itself on destruction, so it stays a listener only
    // while it lives.
    explicit HostLog (juce::AudioParameterChoice& p) : parameter (p) { parameter.addListener (this); }
    ~HostLog() override { parameter.removeListener (this); }

    // Logs the resulting choice index, not the normalised value the callback passes.
    void parameterValueChanged (int, float) override { text += "v" + std::to_string (parameter.getIndex()); }
    void parameterGestureChanged (int, bool starting) override { text += starting ? "b" : "e"; }

    juce::AudioParameterChoice& parameter;
    std::string text;
};

struct Fixture
{
    // The host gets max(labelCount, 1) + 1 choices: 5 labels give 6, and 0 labels give 2. A title
    // adds a caption strip, hence the height of 47 instead of 30.
    explicit Fixture (int selectedIndex, juce::String title = {}, int labelCount = 5)
        : host (juce::jmax (labelCount, 1) + 1, selectedIndex),
          selector (*host.parameter, labelsFor (labelCount), false, title)
    {
        selector.setSize (400, title.isEmpty() ? 30 : 47);
    }

    static juce::StringArray labelsFor (int count)
    {
        juce::StringArray labels;
        for (int i = 0; i < count; ++i)
            labels.add ("S" + juce::String (i));
        return labels;
    }

    juce::MouseEvent eventAt (juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        // A single click at `position`, with the selector as both the event's component and its
        // originator.
        return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &selector, &selector, now, position, now, 1, false };
    }

    // Member order matters: the host exists before the selector takes its parameter, and the log
    // starts last, so nothing from construction is logged.
    ChoiceHost host;
    SegmentSelector selector;
    HostLog log { *host.parameter };
};

TEST (GlassSegmentSelector, ArrowsStepAsOneGestureAndAreConsumedAtTheEnds)
{
    const auto shiftRight = juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0);

    // Right and down step forward, left and up step back, each as one begin-value-end gesture. At
    // index 4, the last label, or at 0, the key is consumed but nothing is sent. Shift+right and
    // 'a' are not consumed.
    const struct { int start; juce::KeyPress key; bool consumed; const char* host; } cases[] {
        { 2, juce::KeyPress (juce::KeyPress::rightKey), true, "bv3e" },
        { 2, juce::KeyPress (juce::KeyPress::downKey), true, "bv3e" },
        { 2, juce::KeyPress (juce::KeyPress::leftKey), true, "bv1e" },
        { 2, juce::KeyPress (juce::KeyPress::upKey), true, "bv1e" },
        { 4, juce::KeyPress (juce::KeyPress::rightKey), true, "" },
        { 0, juce::KeyPress (juce::KeyPress::upKey), true, "" },
        { 3, shiftRight, false, "" },
        { 3, juce::KeyPress ('a'), false, "" },
    };

    for (const auto& c : cases)
    {
        Fixture f (c.start);
        EXPECT_EQ (f.selector.keyPressed (c.key), c.consumed) << c.key.getTextDescription() << " from " << c.start;
        EXPECT_EQ (f.log.text, c.host) << c.key.getTextDescription() << " from " << c.start;
    }
}

TEST (GlassSegmentSelector, PressesSelectTheSegmentUnderThePointerOnly)
{
    // At 400 px with five labels, segments are 80 px: x = 0 hits 0, x = 399 hits 4, and x = 200
    // hits the selected 2. With "ERA", y = 10 lands on the caption, and y = 20 below it hits
    // segment 1.
    const struct { float x, y; const char* title; const char* host; } cases[] {
        { 0.0f, 10.0f, "", "bv0e" },
        { 399.0f, 10.0f, "", "bv4e" },
        { 200.0f, 10.0f, "", "" },          // the selected segment: nothing changes
        { 400.0f, 10.0f, "", "" },          // right of the last edge
        { 100.0f, 10.0f, "ERA", "" },       // on the caption strip
        { 100.0f, 20.0f, "ERA", "bv1e" },
    };

    for (const auto& c : cases)
    {
        Fixture f (2, c.title);
        f.selector.mouseDown (f.eventAt ({ c.x, c.y }));
        EXPECT_EQ (f.log.text, c.host) << "press at " << c.x << ", " << c.y << " title '" << c.title << "'";
    }
}

TEST (GlassSegmentSelector, WithoutLabelsEveryPressSelectsTheOnlySegment)
{
    Fixture f (0, {}, 0);
    // With no labels there is one segment, so even the far right edge maps to 0.
    EXPECT_EQ (f.selector.segmentAt ({ 399.0f, 5.0f }), 0);
}

TEST (GlassSegmentSelector, NotchedWheelStepsTowardTheFirstSegmentWhenScrolledUp)
{
    // A positive delta scrolls up toward index 0: 1.0 from 2 moves two steps, and any small delta
    // moves at least one.
    const struct { float deltaY; const char* host; } cases[] {
        { 1.0f, "bv0e" },    // two notches
        { 0.1f, "bv1e" },    // a small notch still moves one
        { -0.1f, "bv3e" },
    };

    for (const auto& c : cases)
    {
        Fixture f (2);
        // Neither reversed, smooth nor inertial, so the delta is read as notches.
        juce::MouseWheelDetails wheel { 0.0f, c.deltaY, false, false, false };
        f.selector.mouseWheelMove (f.eventAt ({ 10.0f, 10.0f }), wheel);
        EXPECT_EQ (f.log.text, c.host) << "delta " << c.deltaY;
    }
}

TEST (GlassSegmentSelector, FollowsTheHostAndClampsIndicesBeyondItsLabels)
{
    // Three labels against four choices: the parameter can hold index 3, which has no label.
    Fixture f (1, {}, 3); // the parameter has one more choice than the selector has labels
    EXPECT_EQ (f.selector.getSelectedIndex(), 1);
    EXPECT_FLOAT_EQ (f.selector.highlightPos, 1.0f);

    *f.host.parameter = 3;
    EXPECT_EQ (f.selector.getSelectedIndex(), 2);
    EXPECT_FLOAT_EQ (f.selector.highlightPos, 1.0f); // the owner slides the pill, not the selector
}
} // namespace

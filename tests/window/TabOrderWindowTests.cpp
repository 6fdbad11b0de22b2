// Tab through the editor as a keyboard user does: one stop per control, in reading order, the first
// Tab already showing where the keys went.

#include "window/PeerInput.h"

#include "glass/FocusRing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using nimb::test::DesktopEditor;
using nimb::test::PeerInput;
using nimb::test::pumpMessagesFor;

TEST (TabOrderWindows, OneStopPerControlInReadingOrderFromTheFirstTab)
{
    DesktopEditor shown;
    pumpMessagesFor (300.0);
    shown.takeDesktopFocus();
    shown.editor->grabKeyboardFocus();
    PeerInput input (*shown.editor);

    juce::Array<juce::Component*> stops;

    for (int press = 0; press < 100; ++press)
    {
        input.press (juce::KeyPress::tabKey);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);
        ASSERT_NE (focused, shown.editor.get()) << "Tab moved nowhere";

        if (press == 0)
            EXPECT_TRUE (plexa::glass::showsFocusRing (*focused)) << focused->getName();

        if (stops.contains (focused))
            break;

        stops.add (focused);
    }

    juce::StringArray names;
    for (auto* stop : stops)
        names.add (stop->getName());

    for (const auto& name : names)
        EXPECT_FALSE (name.endsWith ("exact value")) << "a knob's value box is no stop of its own: " << name;

    for (const auto* knob : { "PREDELAY", "SIZE", "DECAY", "BLOOM", "DIFFUSION", "DUCK", "WIDTH", "MIX", "OUTPUT" })
        EXPECT_EQ (std::count (names.begin(), names.end(), juce::String (knob)), 1) << knob << " has one stop";

    // The bar panel's left half (the hero knobs) before its right (the space card), as it reads.
    for (const auto* hero : { "PREDELAY", "SIZE", "DECAY", "BLOOM" })
    {
        ASSERT_GE (names.indexOf (hero), 0) << hero << " in " << names.joinIntoString (", ");
        EXPECT_LT (names.indexOf (hero), names.indexOf ("DIFFUSION")) << names.joinIntoString (", ");
    }

    EXPECT_LT (names.indexOf ("PREDELAY"), names.indexOf ("SIZE"));
    EXPECT_LT (names.indexOf ("DIFFUSION"), names.indexOf ("DUCK"));
}
} // namespace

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
// A host shows the editor inside a component of its own, and a window just opened has nothing focused:
// the first Tab still lands on the editor's first control, Shift+Tab on its last.
TEST (TabOrderWindows, TheFirstTabInAHostsWindowReachesTheEditor)
{
    NimbReverbAudioProcessor processor;
    juce::Component host;
    NimbReverbAudioProcessorEditor editor (processor);
    host.setSize (editor.getWidth(), editor.getHeight());
    host.addAndMakeVisible (editor);
    host.setVisible (true);
    host.addToDesktop (0);
    pumpMessagesFor (300.0);
    nimb::test::giveDesktopFocus (host);
    pumpMessagesFor (100.0);

    for (const auto backwards : { false, true })
    {
        editor.giveAwayKeyboardFocus();
        ASSERT_FALSE (editor.hasKeyboardFocus (true));

        PeerInput input (host);
        input.press (juce::KeyPress (juce::KeyPress::tabKey, backwards ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys(), 0));
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr) << "Tab moved nowhere";
        EXPECT_TRUE (editor.isParentOf (focused)) << focused->getName();
        EXPECT_TRUE (plexa::glass::showsFocusRing (*focused)) << focused->getName();
    }

    processor.editorBeingDeleted (&editor);
}
} // namespace

// Two instances of the plug-in in one host process, each editor in a window of its own: nothing one
// instance's window does reaches the other.

#include "window/DesktopStacking.h"
#include "window/PeerInput.h"

#include <gtest/gtest.h>

namespace
{
using nimb::test::DesktopEditor;
using nimb::test::PeerInput;
using nimb::test::pumpMessagesFor;

constexpr int decayKnob = 2;

// Hosts open every plug-in window at one place, so two editors lie exactly over one another. The user
// picks a preset in the first while it is on top (the toolkit notes it as clicked last), then brings the
// second back on top and drags its DECAY.
TEST (InstanceWindows, ADragGoesToTheEditorOnTopWhereTwoOverlap)
{
    DesktopEditor first, second;
    pumpMessagesFor (300.0);

    // An embedded window hears nothing of its host restacking windows, so the toolkit keeps the order of
    // the clicks: here the second lies on top, while the toolkit saw the first clicked last.
    nimb::test::raiseWindow (*second.editor);
    pumpMessagesFor (1000.0);   // the display's word on the raise reaches the toolkit late
    first.editor->getPeer()->handleBroughtToFront();
    auto& knob = second.editor->getHeroKnob (decayKnob);
    nimb::test::movePointerTo (knob.getScreenBounds().getCentre());
    pumpMessagesFor (100.0);

    const auto firstBefore = first.value ("decay"), secondBefore = second.value ("decay");
    PeerInput (*second.editor).dragUp (knob, 60.0f);
    pumpMessagesFor (50.0);

    EXPECT_GT (second.value ("decay"), secondBefore) << "the drag reaches the knob under the pointer";
    EXPECT_EQ (first.value ("decay"), firstBefore) << "the editor underneath stays as it was";
}
} // namespace

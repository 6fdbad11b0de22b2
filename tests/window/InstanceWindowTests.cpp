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

constexpr int saveItem = 10001; // the preset box's "Save preset..." item

// Hosts open every plug-in window at one place, so two editors lie exactly over one another. The user
// works in the first while it is on top (picks a preset, or opens the save dialog and leaves it open),
// then brings the second back on top and drags its DECAY: the first drag reaches it.
TEST (InstanceWindows, ADragGoesToTheEditorOnTopWhereTwoOverlap)
{
    for (const auto withDialog : { false, true })
    {
        SCOPED_TRACE (withDialog ? "a dialog open in the first" : "a preset picked in the first");
        DesktopEditor first, second;
        pumpMessagesFor (300.0);

        if (withDialog)
            first.editor->getPresetBox().handleResult (saveItem);
        else
            first.editor->getPresetBox().handleResult (3);

        // An embedded window hears nothing of its host restacking windows, so the toolkit keeps the order
        // of the clicks: here the second lies on top, while the toolkit saw the first clicked last.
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
        EXPECT_EQ (first.editor->getUserPresets().getTopDialog() != nullptr, withDialog) << "the dialog waits for its answer";
    }
}
} // namespace

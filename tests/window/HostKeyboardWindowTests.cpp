// The keyboard inside a host's window. An embedded window (XEmbed on Linux, as jalv, Ardour and
// other hosts embed an editor) gets the keyboard only while the host hands it over, and hosts take
// it back and return it around the user's clicks. The window sees each as a loss and a gain of
// its focus; here the host's part is played on the window's peer, in the order the events came
// in jalv: the loss before the click reaches the editor, the return after it.

#include "window/PeerInput.h"

#include <gtest/gtest.h>

namespace
{
using nimb::test::DesktopEditor;
using nimb::test::PeerInput;
using nimb::test::pumpMessagesFor;

constexpr int decayKnob = 2;

struct Host
{
    juce::ComponentPeer& peer;

    void takesTheKeyboard() { peer.handleFocusLoss(); }
    void givesItBack() { peer.handleFocusGain(); }

    // The click a host wraps in taking the keyboard and giving it back.
    void click (PeerInput& input, juce::Component& target)
    {
        takesTheKeyboard();
        input.click (target);
        givesItBack();
        pumpMessagesFor (50.0);
    }
};

TEST (HostKeyboardWindows, AValueBoxClickedAfterOtherControlsTakesWhatIsTyped)
{
    DesktopEditor shown;
    pumpMessagesFor (300.0);
    shown.takeDesktopFocus();

    PeerInput input (*shown.editor);
    Host host { *shown.editor->getPeer() };
    auto& entry = *shown.editor->getHeroKnob (decayKnob).getEntry();
    auto& bypass = shown.editor->getBypassButton();

    // Every time, not only the first: each round starts from other controls the user clicked.
    for (const auto* typed : { "3.5", "4.25", "1.5" })
    {
        SCOPED_TRACE (typed);
        host.click (input, bypass);
        host.click (input, bypass);
        host.click (input, entry);

        ASSERT_TRUE (entry.isEditing());
        EXPECT_TRUE (entry.getTextEditor().hasKeyboardFocus (false)) << "the keys go to the box the user clicked";

        input.type (juce::String (typed).substring (0, 1));
        host.takesTheKeyboard();   // a moment in the host (the pointer crossing its frame)
        host.givesItBack();
        pumpMessagesFor (50.0);
        input.type (juce::String (typed).substring (1));
        input.press (juce::KeyPress::returnKey);
        pumpMessagesFor (50.0);

        EXPECT_FLOAT_EQ (shown.value ("decay"), juce::String (typed).getFloatValue());
        EXPECT_EQ (shown.value ("bypass"), 0.0f) << "Return belongs to the box, not to the button clicked before";
        EXPECT_FALSE (entry.isEditing());

        // Closed, the box keeps the keys, and the window gives them back to it after a hand-over.
        host.takesTheKeyboard();
        host.givesItBack();
        EXPECT_TRUE (entry.hasKeyboardFocus (false));
    }
}
} // namespace

/*
 * Passes the window's focus through a loss and then a gain; the gain runs only if the component
 * and its window both survive the loss.
 */
#include "WindowFocus.h"

namespace plexa::ui
{
void rememberFocusInWindow (juce::Component& focused)
{
    auto* peer = focused.getPeer();

    if (peer == nullptr || ! focused.hasKeyboardFocus (true))
        return;

    const juce::Component::SafePointer<juce::Component> self (&focused);
    peer->handleFocusLoss();

    if (self != nullptr && juce::ComponentPeer::isValidPeer (peer))
        peer->handleFocusGain();
}
} // namespace plexa::ui

#include "PaintWithoutVBlank.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa::ui
{
void paintPendingWithoutVBlank()
{
   #if JUCE_WINDOWS
    // Painting dispatches messages that may close a window, so the list can shrink on the way;
    // getPeer answers null past its end.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
   #endif
}
} // namespace plexa::ui

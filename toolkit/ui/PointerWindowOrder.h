#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa::ui
{
/** Brings the window holding `component` to the front of the toolkit's window order when the
    pointer is over it on the desktop but the toolkit believes another of its windows in front
    there. True when it did.

    The toolkit sends pointer input to the window it believes frontmost at the pointer, in the
    order its windows were last clicked, not by the desktop's own stacking. Plug-in instances in
    one host process each show a window embedded in a host window of its own, and the host stacks
    those: with two editors over one another, the one clicked last (to pick a preset, say) took
    the drags meant for the one on top, whose knobs sat under the same pixels. Asked on every
    frame while a window shows, and cheap unless windows overlap at the pointer. */
bool bringToFrontUnderPointer (juce::Component& component);
} // namespace plexa::ui

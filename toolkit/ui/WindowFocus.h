#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa::ui
{
/** Makes the component holding the keyboard focus inside `focused` (or `focused` itself) the one
    its window hands the focus to when the window next regains it.

    A window embedded in a host's window (XEmbed on Linux) gets the keyboard only while the host
    hands it over, and the host takes it back and returns it around the user's clicks. On each
    return the window restores the component it saw focused when it last lost the keyboard, and it
    moves the focus there without telling the component that holds it now: a text field opened in
    between would stay open while the keys went to a button clicked long before. Passing the
    window's focus through a loss and a gain records the component focused now instead. Its focus-loss and focus-gain callbacks run once on
    the way; a text field must not take that loss as the user leaving it. Does nothing unless the
    focus is inside `focused` and `focused` is on a window. */
void rememberFocusInWindow (juce::Component& focused);
} // namespace plexa::ui

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nimb::test
{
// Gives a window on the desktop the keyboard focus, as the user's click on it would. JUCE asks the X server
// for it with the time of the last real user event, which synthetic input leaves old, so the server ignores
// JUCE's own request once another window has come or gone since.
void giveDesktopFocus (juce::Component& window);
} // namespace nimb::test

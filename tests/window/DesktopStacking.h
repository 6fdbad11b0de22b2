#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nimb::test
{
// The desktop's own stacking and pointer, which the toolkit does not see: a host raising one of its
// windows, the user resting the pointer somewhere.
void raiseWindow (juce::Component& window);
void movePointerTo (juce::Point<int> screenPosition);
} // namespace nimb::test

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa::glass
{
/** Whether a control shows its keyboard focus ring. A control that a pointer press focused keeps
    the focus, so its keys still work, but draws no ring: the ring would only mark the last thing
    clicked. It appears once the keyboard is used on the control, or when focus arrives by Tab. */
bool showsFocusRing (const juce::Component& control);

/** Records how `control` got its focus; true for a pointer press. Controls call it as focus comes
    and when a key acts on them (false). */
void setFocusFromPointer (juce::Component& control, bool fromPointer);
} // namespace plexa::glass

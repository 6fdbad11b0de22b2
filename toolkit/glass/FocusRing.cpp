/*
 * Stores a per-control flag in the component's properties recording whether a pointer press gave
 * it focus, and reads it to decide on the ring.
 */
#include "FocusRing.h"

namespace plexa::glass
{
namespace
{
const juce::Identifier focusFromPointer { "plexaFocusFromPointer" };
}

bool showsFocusRing (const juce::Component& control)
{
    return control.hasKeyboardFocus (true) && ! (bool) control.getProperties().getWithDefault (focusFromPointer, false);
}

void setFocusFromPointer (juce::Component& control, bool fromPointer)
{
    // Unchanged values return early, sparing a repaint.
    if (fromPointer == (bool) control.getProperties().getWithDefault (focusFromPointer, false))
        return;

    control.getProperties().set (focusFromPointer, fromPointer);
    control.repaint();
}
} // namespace plexa::glass

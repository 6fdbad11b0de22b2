#pragma once

#include <juce_graphics/juce_graphics.h>

namespace plexa::glass
{
/** The raised glass card that dialogs and popup menus stand on: a lifted bar colour fading into
    the glass background, a faint sheen along the top edge and a rim. `corner` 0 gives the square
    card of a popup window; a rounded card also casts a soft shadow below. */
void drawGlassCard (juce::Graphics& g, juce::Rectangle<float> area, float corner);

/** The sunken well of a text field: darker than the card, with an inner shadow along its top
    and a rim lit in `focusColour` while the field has the keyboard focus. */
void drawGlassWell (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool focused, juce::Colour focusColour);
} // namespace plexa::glass

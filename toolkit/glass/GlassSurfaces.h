#pragma once

#include <juce_graphics/juce_graphics.h>

namespace plexa::glass
{
/** The lit pill of a switched-on control: a glowing body in colour/colourHi with a sheen,
    a lower reflection and a rim; pressed, it sinks (no drop shadow, inner shade, dim rim).
    A corner above half the height gives a full capsule. */
void drawWetPill (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, juce::Colour colourHi,
                  float corner, bool pressed);

/** The resting glass chip of an unlit control. */
void drawGlassChip (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool highlighted, bool pressed);

/** A large number with an optional small unit beside it, centred as a group in area; scale
    multiplies the type sizes (52 for the value, 12 for the unit at scale 1). */
void drawHeroReadout (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& value,
                      const juce::String& unit, juce::Colour colour, float scale);
} // namespace plexa::glass

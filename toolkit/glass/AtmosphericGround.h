#pragma once

#include <juce_graphics/juce_graphics.h>

namespace plexa::glass
{
/** The recipe of an atmospheric ground. A layer whose strength is 0 or less is skipped. */
struct GroundSpec
{
    float wash = 0.0f;      // opacity of the flat base fill
    float bloom = 0.0f;     // strength of the main radial light
    float sideGlow = 0.0f;  // strength of the hue-shifted light at the lower left
    float sideHue = 0.0f;   // hue offset of that light, in turns
    float floorGlow = 0.0f; // strength of the light rising from the bottom edge
    float vignette = 0.0f;  // strength of the corner vignettes (at most 0.2 takes effect)
    float grain = 0.0f;     // opacity of the grain texture (at most 0.012 takes effect)
    float bloomX = 0.5f;    // bloom centre, as a fraction of the width
    float bloomY = 0.5f;    // bloom centre, as a fraction of the height
    float core = 0.0f;      // strength of the tight light around the bloom centre
};

/** Soft coloured light over a dark field, lit by colour: bloom, core, side and floor
    lights, corner vignettes and film grain. Costly; render it into a cached image. */
void paintGroundV3 (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const GroundSpec& recipe);

/** Darkens the four corners of area; amounts above 0.2 draw as 0.2. */
void paintCornerVignette (juce::Graphics& g, juce::Rectangle<float> area, float amount);

/** The tail colour of a light: warm keys (reds, oranges, yellows, magentas) pull the tail to
    their hue and a richer saturation; cool or grey keys leave it alone. */
juce::Colour luminousTail (juce::Colour key, juce::Colour tail);

/** A 128 x 128 tile of black and white noise, made once and shared by every caller: draw with
    it, never into it. */
const juce::Image& grainTile();
} // namespace plexa::glass

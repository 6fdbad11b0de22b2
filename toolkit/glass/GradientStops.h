#pragma once

#include <juce_graphics/juce_graphics.h>
#include <initializer_list>

namespace plexa::glass
{
/** One colour stop of a gradient, at a proportion 0..1 along it. */
struct GradientStop
{
    double proportion;
    juce::Colour colour;
};

/** A vertical linear gradient from y0 (proportion 0) to y1 (proportion 1). */
inline juce::ColourGradient verticalGradient (float y0, float y1, std::initializer_list<GradientStop> stops)
{
    juce::ColourGradient gradient;
    gradient.point1 = { 0.0f, y0 };
    gradient.point2 = { 0.0f, y1 };
    gradient.isRadial = false;

    for (const auto& stop : stops)
        gradient.addColour (stop.proportion, stop.colour);

    return gradient;
}

/** A radial gradient around centre whose proportion 1 lies at the given radius. */
inline juce::ColourGradient radialGradient (juce::Point<float> centre, float radius,
                                            std::initializer_list<GradientStop> stops)
{
    juce::ColourGradient gradient;
    gradient.point1 = centre;
    gradient.point2 = centre.translated (radius, 0.0f);
    gradient.isRadial = true;

    for (const auto& stop : stops)
        gradient.addColour (stop.proportion, stop.colour);

    return gradient;
}

/** Rounded-rectangle corners never go below zero, however small the shape gets. */
inline float nonNegative (float value) noexcept { return juce::jmax (0.0f, value); }
} // namespace plexa::glass

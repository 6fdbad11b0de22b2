#pragma once

#include <juce_graphics/juce_graphics.h>

namespace plexa::glass
{
/** Renders a knob cap of `size` logical pixels (at least 8) tinted by colour's hue, into a
    new ARGB image of scale physical pixels per logical pixel. The image is larger than the
    cap by a padding of ceil(0.3 * size) on each side, which holds the drop shadow. */
juce::Image renderTactileCap (int size, juce::Colour colour, float scale);

/** The accent colour quantised to 24 hues, 17 saturations and 17 brightnesses (opaque), so
    that accents which differ only slightly share one cap sprite. */
juce::Colour capKeyColour (juce::Colour accent);
} // namespace plexa::glass

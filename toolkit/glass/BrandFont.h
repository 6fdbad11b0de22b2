#pragma once

#include <juce_graphics/juce_graphics.h>

namespace plexa
{
/** The one font of every plexa interface: the platform's default sans-serif typeface,
    `size` logical pixels tall (a height, not a point size), style "Bold" or "Regular". */
juce::Font brandFont (float size, bool bold);
} // namespace plexa

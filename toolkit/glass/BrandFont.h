#pragma once

#include <juce_graphics/juce_graphics.h>

namespace plexa
{
/** The one font of every plexa interface: the platform's default sans-serif typeface,
    `size` logical pixels tall (a height, not a point size), style "Bold" or "Regular". */
juce::Font brandFont (float size, bool bold);

/** The least height of a text that tells the user something (a value, a unit, an axis): its
    em stays near 9 px, small yet readable on a dark glass ground. */
inline constexpr float minimumTextHeight = 10.5f;
} // namespace plexa

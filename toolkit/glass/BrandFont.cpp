/*
 * Builds the interface font from the platform's default sans-serif typeface.
 */
#include "BrandFont.h"

namespace plexa
{
juce::Font brandFont (float size, bool bold)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), bold ? "Bold" : "Regular", size);
}
} // namespace plexa

#include "editor/display/LightFieldHistory.h"
#include "editor/display/LightFieldPalette.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace nimb::ui
{
LightFieldHistory::LightFieldHistory()
    : image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType())
{
    // Truncated, so that every faint pixel reaches zero instead of settling into a haze.
    for (int v = 0; v < 256; ++v)
        fade[(size_t) v] = (juce::uint8) (int) ((float) v * fadePerRow);
}

juce::Colour LightFieldHistory::rowColour (int bin, float level, const LightFieldPalette& palette) noexcept
{
    const auto l = std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 0.0f;
    const auto c = palette.at (bin, (int) (l * 255.0f + 0.5f));
    const auto a = std::pow (l, 1.1f);

    if (a > c.getFloatAlpha())
        return withAlphaClamped (c, juce::jmin (0.95f, a));

    return c;
}

void LightFieldHistory::scrollRow (const std::array<float, width>& levels, const LightFieldPalette& palette)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    const auto stride = bitmap.pixelStride;
    int top = height, left = width, right = -1;

    // Only the rows that hold light need to move: the others are transparent and stay so.
    const auto firstLit = litBounds.isEmpty() ? height : juce::jmax (1, litBounds.getY());

    for (int y = firstLit - 1; y < height - 1; ++y)
    {
        auto* destination = bitmap.getLinePointer (y);
        const auto* source = bitmap.getLinePointer (y + 1);
        int rowLeft = width, rowRight = -1;

        // Premultiplied pixels: scaling every channel scales the alpha and keeps the colour.
        for (int x = 0; x < width; ++x)
        {
            auto* d = destination + x * stride;
            const auto* s = source + x * stride;
            juce::uint8 any = 0;

            for (int c = 0; c < stride; ++c)
                any |= (d[c] = fade[s[c]]);

            if (any != 0)
            {
                rowLeft = juce::jmin (rowLeft, x);
                rowRight = x;
            }
        }

        if (rowRight >= 0)
        {
            top = juce::jmin (top, y);
            left = juce::jmin (left, rowLeft);
            right = juce::jmax (right, rowRight);
        }
    }

    auto* bottom = bitmap.getLinePointer (height - 1);

    for (int bin = 0; bin < width; ++bin)
    {
        const auto pixel = rowColour (bin, levels[(size_t) bin], palette).getPixelARGB(); // premultiplied
        std::memcpy (bottom + bin * stride, &pixel, sizeof (pixel));

        if (pixel.getNativeARGB() != 0)
        {
            top = juce::jmin (top, height - 1);
            left = juce::jmin (left, bin);
            right = juce::jmax (right, bin);
        }
    }

    litBounds = right >= 0 ? juce::Rectangle<int> (left, top, right - left + 1, height - top) : juce::Rectangle<int>();
    ++generation;
}

int LightFieldHistory::advance (const std::array<float, width>& levels, const LightFieldPalette& palette, double rows)
{
    if (std::isfinite (rows) && rows > 0.0)
        scrollAccumulator += rows;

    // A long stall scrolls at most the whole image; older rows would be off the top anyway.
    const auto whole = (int) std::min (std::floor (scrollAccumulator), (double) height);
    scrollAccumulator = whole < height ? scrollAccumulator - whole : 0.0;

    // Every unit is a row of its own, so that the light keeps its speed and fades as it rises.
    for (int r = 0; r < whole; ++r)
        scrollRow (levels, palette);

    return whole;
}

void LightFieldHistory::clear()
{
    image.clear (image.getBounds());
    litBounds = {};
    ++generation;
    scrollAccumulator = 0.0;
}
} // namespace nimb::ui

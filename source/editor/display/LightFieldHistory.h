#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nimb::ui
{
class LightFieldPalette;

/** The scrolling light of the decay-contour display: an ARGB image with one
    column per display bin (low frequencies left) and one row per frame, the newest at the bottom.
    Older rows fade as they rise. Pixels are premultiplied. */
class LightFieldHistory
{
public:
    static constexpr int width = 112;
    static constexpr int height = 168;
    static constexpr float fadePerRow = 0.945f;

    LightFieldHistory();

    /** Adds `rows` (the time since the last frame, in rows; one row per nominal frame) to the
        scroll accumulator and scrolls one row per whole unit, writing each new bottom row from
        `levels` through `palette`. Returns the number of rows scrolled. */
    int advance (const std::array<float, width>& levels, const LightFieldPalette& palette, double rows = 1.0);

    /** Scrolls one row: everything moves up and fades, and the bottom row shows `levels`. */
    void scrollRow (const std::array<float, width>& levels, const LightFieldPalette& palette);

    void clear();

    const juce::Image& getImage() const noexcept { return image; }

    /** The smallest rectangle (in image pixels) outside which every pixel is fully transparent;
        empty when the whole image is. Kept up to date as rows are written and fade away. */
    juce::Rectangle<int> getLitBounds() const noexcept { return litBounds; }

    /** Counts every change of the image, so that a drawing made from it knows when it is stale. */
    juce::uint32 getGeneration() const noexcept { return generation; }

    /** The colour of the pixel that display bin `bin` at `level` gets in a new row, before it fades. */
    static juce::Colour rowColour (int bin, float level, const LightFieldPalette& palette) noexcept;

private:
    juce::Image image;
    juce::Rectangle<int> litBounds;
    juce::uint32 generation = 0;
    double scrollAccumulator = 0.0;
    std::array<juce::uint8, 256> fade {};
};
} // namespace nimb::ui

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nimb::ui
{
/** The light image stretched over an area at the device's pixel resolution, with bilinear
    interpolation (JUCE's medium resampling quality) and an opacity, made by the display itself:
    JUCE's general transformed-image fill costs about ten times more per pixel. Only the part of
    the area that the lit part of the source reaches is made, and only when the source, the size
    or the opacity changed; everything outside getLitArea() may be stale and must not be drawn. */
class LightFieldLightLayer
{
public:
    /** Makes the layer from source columns [firstColumn, firstColumn + columns) and all rows of
        `source` (premultiplied ARGB), stretched over width x height device pixels at `opacity`.
        `sourceLit` bounds the source's non-transparent pixels; `generation` identifies the
        source's content. `alignment` (device pixels per logical pixel) widens the lit area to whole
        logical pixels, so a clip in logical coordinates never reaches stale pixels. */
    void update (const juce::Image& source, int firstColumn, int columns, juce::Rectangle<int> sourceLit,
                 juce::uint32 generation, int width, int height, float opacity, float alignment);

    const juce::Image& getImage() const noexcept { return image; }

    /** The device pixels that hold the layer's light (the rest is transparent); empty when none. */
    juce::Rectangle<int> getLitArea() const noexcept { return litArea; }

private:
    struct Tap
    {
        int first;
        float weight; // of the second source pixel, 0 .. 1
    };

    static void makeTaps (std::vector<Tap>& taps, int destination, int source);
    void clearOutside (juce::Rectangle<int> area, juce::Rectangle<int> keep);

    juce::Image image;
    std::vector<Tap> xTaps, yTaps;
    std::vector<float> rowBuffer; // one source row, four channels per pixel, opacity applied
    juce::Rectangle<int> litArea;

    // What the layer was made from.
    juce::uint32 madeGeneration = 0;
    int madeFirstColumn = -1, madeColumns = 0;
    float madeOpacity = -1.0f, madeAlignment = 0.0f;
    bool made = false;
};
} // namespace nimb::ui

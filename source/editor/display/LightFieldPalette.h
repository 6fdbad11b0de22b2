#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace nimb::theme
{
/** Hot highlight of the decay-contour display. */
inline const juce::Colour nimbHotAmber { 0xffffb06b };

/** Mixes two colours in hue, saturation and brightness, the short way round the hue circle; a
    colour without saturation (below 0.001) takes the other's hue. t is held within 0..1. */
juce::Colour hsbMix (juce::Colour a, juce::Colour b, float t);
} // namespace nimb::theme

namespace nimb::ui
{
/** The colours of the decay-contour display's light: one row of 256 level steps per display bin,
    built from the three light colours of the current space. */
class LightFieldPalette
{
public:
    static constexpr int rows = 112;
    static constexpr int steps = 256;

    LightFieldPalette();

    /** Rebuilds the table when it was never built or the colours differ from those it was built
        for. Returns true when it rebuilt. */
    bool update (juce::Colour key, juce::Colour tint, juce::Colour glow, bool glowFlag);

    /** Level step `step` (0..255) of display bin `row`, not premultiplied. */
    juce::Colour at (int row, int step) const noexcept { return table[(size_t) (row * steps + step)]; }

    bool isBuilt() const noexcept { return built; }

    /** The four stops of one row (positions 0, 0.35, 0.70, 1.0). */
    static std::array<juce::Colour, 4> rowStops (int row, juce::Colour key, juce::Colour tint, juce::Colour glow,
                                                bool glowFlag);

private:
    void buildRow (int row, juce::Colour key, juce::Colour tint, juce::Colour glow, bool glowFlag);

    std::vector<juce::Colour> table;
    juce::Colour builtKey, builtTint, builtGlow;
    bool builtGlowFlag = false;
    bool built = false;
};

/** Each channel c becomes trunc(255 - factor * (255 - c)); alpha is kept. */
juce::Colour lightenChannels (juce::Colour c, float factor) noexcept;

/** The colour with its alpha replaced by round(255 * clamp(alpha, 0, 1)). */
juce::Colour withAlphaClamped (juce::Colour c, float alpha) noexcept;
} // namespace nimb::ui

/*
 * Builds and caches a table of colours for the light field: rows × steps entries, one 256-step
 * gradient per row, laid out row after row. update() compares the four inputs with those of the
 * last build and rebuilds only on a change. Each row comes from rowStops(), whose four stops
 * buildRow() interpolates with hsbMix(). Without the glow flag, one row is built and copied to
 * every other row.
 */
#include "editor/display/LightFieldPalette.h"

#include <cmath>

namespace nimb::theme
{
juce::Colour hsbMix (juce::Colour a, juce::Colour b, float t)
{
    t = juce::jlimit (0.0f, 1.0f, std::isfinite (t) ? t : 0.0f);

    float ha = 0.0f, sa = 0.0f, va = 0.0f, hb = 0.0f, sb = 0.0f, vb = 0.0f;
    a.getHSB (ha, sa, va);
    b.getHSB (hb, sb, vb);

    // A grey's hue is meaningless, so it borrows the other colour's hue and only saturation and
    // brightness move.
    if (sa < 0.001f)
        ha = hb;
    if (sb < 0.001f)
        hb = ha;

    // Takes the shorter arc: for ha 0.9 and hb 0.1, d is −0.8 and becomes +0.2, so t 0.5 gives
    // 1.0, which wraps to 0.0.
    auto d = hb - ha;
    if (d > 0.5f)
        d -= 1.0f;
    else if (d < -0.5f)
        d += 1.0f;

    auto hue = ha + d * t;
    hue -= std::floor (hue);
    // Subtracting the floor of a tiny negative hue can round to exactly 1.0 in float, so that case
    // is folded back to 0.
    if (hue >= 1.0f)
        hue = 0.0f;

    const auto sat = sa + (sb - sa) * t;
    const auto bri = va + (vb - va) * t;
    const auto alpha = (float) a.getAlpha() + ((float) b.getAlpha() - (float) a.getAlpha()) * t;

    return juce::Colour (hue, sat, bri, (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha)));
}
} // namespace nimb::theme

namespace nimb::ui
{
juce::Colour lightenChannels (juce::Colour c, float factor) noexcept
{
    const auto channel = [factor] (juce::uint8 v) {
        // A factor of 1 keeps the channel and 0 gives 255; for example, v 100 with factor 0.5
        // gives 177.
        return (juce::uint8) juce::jlimit (0, 255, (int) (255.0f - factor * (255.0f - (float) v)));
    };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

juce::Colour withAlphaClamped (juce::Colour c, float alpha) noexcept
{
    const auto a = std::isfinite (alpha) ? juce::jlimit (0.0f, 1.0f, alpha) : 0.0f;
    return c.withAlpha ((juce::uint8) juce::roundToInt (255.0f * a));
}

LightFieldPalette::LightFieldPalette() : table ((size_t) (rows * steps)) {}

std::array<juce::Colour, 4> LightFieldPalette::rowStops (int row, juce::Colour key, juce::Colour tint,
                                                         juce::Colour glow, bool glowFlag)
{
    using nimb::theme::hsbMix;

    auto a = key;
    auto b = tint;
    auto t = 0.0f;
    auto w = 0.0f;

    if (glowFlag)
    {
        // Row 0 gives t 0 and row 111 gives 1.625, clamped to 1; t stays 0 until pow(row/111, 0.8)
        // passes 0.35.
        t = juce::jlimit (0.0f, 1.0f, (std::pow ((float) row / 111.0f, 0.8f) - 0.35f) / 0.4f);
        a = hsbMix (key, glow, t);
        b = hsbMix (tint, lightenChannels (glow, 0.7692308f), t);
        // w is 0 at both ends of the ramp and peaks at 0.42 at t 0.5, lowering saturation most
        // mid-ramp.
        w = 0.42f * std::sin (juce::MathConstants<float>::pi * t);
    }

    const auto sA = a.getSaturation();
    const auto m = 1.0f - w;

    // The outer jmax keeps every stop's saturation at 0.6 or more, whatever w does.
    const auto c0 = a.withSaturation (juce::jmax (0.6f, m * juce::jmax (0.6f, sA)));
    std::array<juce::Colour, 4> stops;
    // Stop 0 is fully transparent, so each row fades in from nothing at step 0.
    stops[0] = juce::Colour (c0.getHue(), c0.getSaturation(), 0.1f, (juce::uint8) 0);
    stops[1] = a.withSaturation (juce::jmax (0.6f, m * juce::jmax (0.85f, sA)))
                   .withMultipliedBrightness (0.82f)
                   .withAlpha ((juce::uint8) 0x4c);
    stops[2] = a.withSaturation (juce::jmax (0.6f, m * juce::jmax (0.95f, sA))).withAlpha ((juce::uint8) 0xbf);
    stops[3] = lightenChannels (b, 0.7142857f).withAlpha ((juce::uint8) 0xf2);

    if (glowFlag)
    {
        const auto x0 = hsbMix (nimb::theme::nimbHotAmber, glow, t);
        const auto x = x0.withSaturation (x0.getSaturation() * (1.0f - 0.55f * w));
        stops[2] = hsbMix (a, x.withSaturation (0.88f).withAlpha ((juce::uint8) 0xbf), 0.12f + 0.28f * t);
        stops[3] = lightenChannels (hsbMix (b, x, 0.1f + 0.55f * t), 0.7042254f).withAlpha ((juce::uint8) 0xf2);
    }

    return stops;
}

void LightFieldPalette::buildRow (int row, juce::Colour key, juce::Colour tint, juce::Colour glow, bool glowFlag)
{
    static constexpr float positions[4] { 0.0f, 0.35f, 0.70f, 1.0f };
    const auto stops = rowStops (row, key, tint, glow, glowFlag);
    // Rows are contiguous, so row r starts at r * steps.
    auto* out = table.data() + row * steps;

    for (int j = 0; j < steps; ++j)
    {
        const auto x = (float) j / 255.0f;
        // A boundary value belongs to the lower segment.
        const int segment = x <= positions[1] ? 0 : (x <= positions[2] ? 1 : 2);
        const auto start = positions[segment];
        const auto end = positions[segment + 1];
        out[j] = nimb::theme::hsbMix (stops[(size_t) segment], stops[(size_t) segment + 1],
                                      (x - start) / juce::jmax (end - start, 0.0001f));
    }
}

bool LightFieldPalette::update (juce::Colour key, juce::Colour tint, juce::Colour glow, bool glowFlag)
{
    // Identical inputs on an already built table skip all work and report no rebuild.
    if (built && key == builtKey && tint == builtTint && glow == builtGlow && glowFlag == builtGlowFlag)
        return false;

    if (glowFlag)
    {
        for (int row = 0; row < rows; ++row)
            buildRow (row, key, tint, glow, true);
    }
    else
    {
        // Without the glow every row is the same.
        buildRow (0, key, tint, glow, false);
        // Copies row 0's 256 entries into each later row.
        for (int row = 1; row < rows; ++row)
            std::copy (table.begin(), table.begin() + steps, table.begin() + row * steps);
    }

    builtKey = key;
    builtTint = tint;
    builtGlow = glow;
    builtGlowFlag = glowFlag;
    built = true;
    return true;
}
} // namespace nimb::ui

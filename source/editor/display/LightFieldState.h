#pragma once

#include "editor/PlotAxes.h"
#include "engine/decay/DecayBands.h"
#include "engine/spaces/SpaceIndex.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

namespace nimb::ui
{
/** What the decay display's three parts (the tail's light, the contour editor, the readouts)
    share: the plot's geometry and scale, the light's colours and fade, the values read from the
    processor once per frame, and the fonts of the display's texts. The display owns it and writes
    it; the parts read it. */
struct LightFieldState
{
    /** The fonts of the display's texts for its current scale. */
    struct Fonts
    {
        juce::Font axis, ratio, valueLabel, state, caption, bypassed;
    };

    // Geometry: the plot in the display's own coordinates, and what changes it.
    juce::Rectangle<float> plot;
    int bottomReserve = 0, meterReserve = 0;
    float uiScale = 1.0f;
    juce::uint32 geometryVersion = 0;
    Fonts fonts;

    // Light colours and fade.
    juce::Colour lightKey { 0xff6fa8ff }, lightTint { 0xff9cc4ff }, lightGlow { 0xff9cc4ff };
    bool glowFlag = false;
    float fieldAlpha = 1.0f, frameAlpha = 1.0f;
    bool reducedMode = false;

    // Values read per frame.
    int space = 0;
    float decaySeconds = 2.0f, mixPercent = 25.0f, duckAmount = 0.0f, freezeAmount = 0.0f;
    bool bypassed = false;

    float scale() const noexcept { return juce::jmax (uiScale, 0.05f); }
    bool isNonlin() const noexcept { return space == spaces::nonlin; }
    bool isFrozen() const noexcept { return freezeAmount > 0.5f && ! isNonlin(); }
    bool hasVisiblePlot() const noexcept { return plot.getWidth() >= 1.0f && plot.getHeight() >= 1.0f; }

    /** How brightly the light, the contour and the nodes glow: dim when bypassed, bright when
        frozen, lowered while the ducker works, and faded with the field. */
    float glowGain() const noexcept
    {
        const auto gain = bypassed ? 0.16f : (isFrozen() ? 1.15f : 1.0f - 0.55f * duckAmount);
        return gain * fieldAlpha;
    }

    /** The contour's strength: faint in Nonlin, which keeps it but does not use it. */
    float contourStrength() const noexcept { return isNonlin() ? 0.25f : 1.0f; }

    float xOfHz (double hz) const noexcept
    {
        const auto t = juce::jlimit (0.0, 1.0, FrequencyAxis::proportionOf (hz));
        return plot.getX() + plot.getWidth() * (float) t;
    }

    /** Where the grid lines and the contour end on the right, clear of the ratio labels. */
    float gridRight() const noexcept { return gridRightOf (plot, scale()); }
    static float gridRightOf (juce::Rectangle<float> plotArea, float uiScale) noexcept
    {
        return juce::jmax (plotArea.getX() + 6.0f, plotArea.getRight() - 40.0f * uiScale - 6.0f);
    }

    /** Where band `band`'s node stands across the plot: at the solver's node frequency, the top
        one (18.96 kHz, past the axis' end) held where the grid lines end. */
    float xOfNode (int band) const noexcept { return nodeXIn (plot, scale(), band); }
    static float nodeXIn (juce::Rectangle<float> plotArea, float uiScale, int band) noexcept
    {
        const auto t = juce::jlimit (0.0, 1.0, FrequencyAxis::proportionOf (nimb::dsp::kSolverNodeHz[juce::jlimit (0, 5, band)]));
        return juce::jmin (plotArea.getX() + plotArea.getWidth() * (float) t, gridRightOf (plotArea, uiScale));
    }

    float yOfRatio (double ratio) const noexcept
    {
        const auto r = RatioAxis::positionOf (ratio);
        return plot.getY() + 0.52f * plot.getHeight() - 0.36f * plot.getHeight() * (float) r;
    }

    /** The ratio at height `y` of the plot (the inverse of yOfRatio, limited to the axis). */
    double ratioAtY (float y) const noexcept
    {
        const auto span = 0.36f * plot.getHeight();
        return RatioAxis::ratioAt ((plot.getY() + 0.52f * plot.getHeight() - y) / span);
    }
};
} // namespace nimb::ui

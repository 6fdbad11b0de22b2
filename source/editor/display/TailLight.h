#pragma once

#include "editor/analysis/LightFieldAnalysis.h"
#include "editor/display/LightFieldCachedLayer.h"
#include "editor/display/LightFieldHistory.h"
#include "editor/display/LightFieldLightLayer.h"
#include "editor/display/LightFieldPalette.h"
#include "editor/display/LightFieldState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace nimb::ui
{
/** The decay display's picture of the tail: the wet signal's spectrum scrolling up as light, its
    present level as a silhouette along the bottom, and the plot's grid and axis labels. Fed once
    per frame from the processor's wet ring; lights nothing while it stands still. */
class TailLight
{
public:
    /** The frame the light's timing is tuned at: its scroll, smoothing and stillness are given per
        frame of this length and follow elapsed time at any other rate. */
    static constexpr double nominalFrameMs = nimb::ui::nominalFrameMs;
    /** Quiet time after which the light stands still (200 frames at the nominal rate). */
    static constexpr double stillAfterQuietMs = 200.0 * nominalFrameMs;

    TailLight (const juce::Component& display, const LightFieldState& state);

    /** Analyses what the display's ring reader appended since the last frame and scrolls the
        light; true when a row that shows anything scrolled. */
    bool advance (double sampleRate, double elapsedMs);

    /** Whether the silhouette moved by a visible step since it was last painted. */
    bool silhouetteMoved();

    /** Reduced effects: the light goes dark and stands still at once. */
    void enterReducedEffects();

    bool isStill() const noexcept;
    /** How long the light has been quiet, in milliseconds. */
    double getQuietMs() const noexcept { return quietMs; }
    /** Rows the light has scrolled since construction. */
    juce::int64 getRowsScrolled() const noexcept { return rowsScrolled; }
    const LightFieldAnalysis& getAnalysis() const noexcept { return analysis; }
    /** Where the display's ring reader puts the wet samples. */
    LightFieldAnalysis& getAnalysis() noexcept { return analysis; }
    const juce::Image& getLightImage() const noexcept { return history.getImage(); }

    /** The box of a grid ratio's label at the right edge of the plot. */
    juce::Rectangle<int> ratioLabelBox (float ratio) const;
    /** A grid ratio as its label reads. */
    static juce::String ratioLabel (float ratio);

    /** The light, the grid and the meter column's divider: under everything else. */
    void paintUnder (juce::Graphics&);
    /** The silhouette and the axis labels, inside the plot, under the contour. */
    void paintOver (juce::Graphics&);

private:
    void paintLight (juce::Graphics&, float glowGain);
    void paintGrid (juce::Graphics&);
    void paintSilhouette (juce::Graphics&, float glowGain);
    void paintAxisLabels (juce::Graphics&);
    void drawOutlinedText (juce::Graphics&, const juce::String&, juce::Rectangle<int>, const juce::Font&) const;
    std::array<juce::Rectangle<int>, 4> axisLabelBoxes() const;
    static void drawLightLayer (juce::Graphics&, const LightFieldLightLayer&, juce::Point<float> origin, float pixelScale);
    static float pixelScaleOf (juce::Graphics&);
    /** `local` moved by less than a device pixel onto one, for images drawn 1:1. */
    juce::Point<float> onDevicePixel (juce::Point<float> local, float pixelScale) const;

    const juce::Component& display;
    const LightFieldState& state;

    LightFieldAnalysis analysis;
    LightFieldHistory history;
    LightFieldPalette palette;
    double quietMs = 0.0;
    juce::int64 rowsScrolled = 0;

    // The light at the device's resolution: over the plot, and its two top columns over the meters.
    LightFieldLightLayer plotLight, columnLight;

    // The grid's ratio labels and the outlined axis labels, drawn once per geometry, scale and
    // fade at the device's pixel scale.
    LightFieldCachedLayer ratioLabels, axisLabels;
    juce::RectangleList<int> axisLabelParts;

    // About a third of a pixel of silhouette height at the default size.
    static constexpr float silhouetteStep = 0.004f;
    std::array<float, LightFieldAnalysis::numBins> paintedLevels {};
    juce::Path silhouette, silhouetteLine;
    juce::ColourGradient silhouetteFill;

    const juce::String label100 { "100" }, label1k { "1k" }, label10k { "10k" }, labelQuarter { ratioLabel (0.25f) };

    JUCE_DECLARE_NON_COPYABLE (TailLight)
};
} // namespace nimb::ui

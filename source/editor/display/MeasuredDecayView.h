#pragma once

#include "editor/analysis/RealisedDecayMeasure.h"
#include "editor/display/LightFieldState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

namespace nimb::ui
{
/** The realised decay on the decay display: the live measure of how long each band really rings,
    the rule that says when its figures no longer hold (a new space, DECAY or contour starts them
    again; Nonlin, FREEZE and BYPASS stop them), a ring per band where the tail was measured to
    decay (each gliding there from its node), and the words the display says about them. Each
    frame the display calls followSettings(), drains the wet ring into measure(), then calls
    followFigures(). */
class MeasuredDecayView
{
public:
    static constexpr int numBands = RealisedDecayMeasure::numBands;

    MeasuredDecayView (juce::AudioProcessorValueTreeState& tree, const LightFieldState& state);

    RealisedDecayMeasure& measure() noexcept { return realised; }
    const RealisedDecayMeasure& measure() const noexcept { return realised; }

    /** Before the frame's drain: the rate and the settings the samples to come were made under,
        with the contour's ratios as drawn. */
    void followSettings (double sampleRate, const std::array<float, numBands>& requestedRatios);

    /** After the frame's drain, with the time since the last frame: the figures and their rings.
        True when a figure or a ring moved. */
    bool followFigures (double elapsedMs);

    /** The figure band `band` shows, in seconds; empty where the measure does not stand behind one. */
    std::optional<float> shownSeconds (int band) const noexcept;
    /** Where band `band`'s ring stands now, as a ratio of DECAY; empty without one. */
    std::optional<float> ringRatio (int band) const noexcept;

    /** What the selected band's target line adds: ", measured 2.10 s", or nothing. */
    juce::String targetAddition (int band) const;
    /** What the band's tooltip adds: ". The ring shows ...", or nothing. */
    juce::String tooltipAddition (int band) const;

    /** The rings, a faint line through neighbouring rings, and a legend while any shows. */
    void paint (juce::Graphics&) const;

    /** Where the legend stands: a dark chip in the plot's lower left corner, over the light. */
    juce::Rectangle<float> legendBounds() const;

private:
    bool readFigures();
    bool moveRings (double elapsedMs);
    juce::String secondsText (float seconds) const;

    juce::AudioProcessorValueTreeState& tree;
    const LightFieldState& state;
    RealisedDecayMeasure realised;

    // What the figures were measured under: a change starts them again.
    int measuredSpace = -1;
    float measuredDecay = -1.0f;
    std::array<float, numBands> measuredRatios {};

    std::array<std::optional<float>, numBands> shown {};
    // The rings as drawn, in octaves of the ratio (log2), easing toward the figures.
    std::array<std::optional<float>, numBands> rings {};

    const juce::String labelMeasured { "MEASURED" };
    // The legend's text width, measured once per font height.
    mutable float legendTextWidth = 0.0f, legendFontHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (MeasuredDecayView)
};
} // namespace nimb::ui

#include "editor/display/MeasuredDecayView.h"

#include "Parameters.h"
#include "editor/FrameTiming.h"
#include "editor/controls/KnobDefinitions.h"
#include "editor/controls/KnobValueText.h"
#include "editor/display/LightFieldPalette.h"

#include "glass/Palette.h"

#include <cmath>

namespace nimb::ui
{
MeasuredDecayView::MeasuredDecayView (juce::AudioProcessorValueTreeState& t, const LightFieldState& s) : tree (t), state (s) {}

bool MeasuredDecayView::followFigures (double elapsedMs)
{
    const auto figuresMoved = readFigures();
    const auto ringsMoved = moveRings (elapsedMs);
    return figuresMoved || ringsMoved;
}

// The figures hold for the tail they were measured on: a new space, DECAY or contour starts them
// again at once (the engine marks every other change that shapes the tail in the ring itself).
// Nonlin has no decaying tail to measure, and FREEZE and BYPASS stop it.
void MeasuredDecayView::followSettings (double sampleRate, const std::array<float, numBands>& requestedRatios)
{
    realised.setSampleRate (sampleRate);

    if (state.space != measuredSpace || state.decaySeconds != measuredDecay || requestedRatios != measuredRatios)
    {
        realised.reset();
        measuredSpace = state.space;
        measuredDecay = state.decaySeconds;
        measuredRatios = requestedRatios;
    }

    realised.setSuspended (state.isNonlin() || state.freezeAmount > 0.0f || state.bypassed);
}

// True when a band's figure came, went or changed.
bool MeasuredDecayView::readFigures()
{
    auto changed = false;
    for (int band = 0; band < numBands; ++band)
    {
        const auto figure = realised.reading (band).shown();
        const auto seconds = figure.has_value() ? std::optional<float> ((float) *figure) : std::nullopt;
        changed = changed || seconds != shown[(size_t) band];
        shown[(size_t) band] = seconds;
    }
    return changed;
}

// A third of the way per nominal frame: a new figure glides from its node to where the tail
// really decays in a few frames; with reduced effects it stands there at once.
bool MeasuredDecayView::moveRings (double elapsedMs)
{
    const auto step = approachOver (0.32f, elapsedMs);
    auto moving = false;

    for (int band = 0; band < numBands; ++band)
    {
        auto& ring = rings[(size_t) band];
        const auto figure = shown[(size_t) band];

        if (! figure.has_value() || ! (state.decaySeconds > 0.0f))
        {
            moving = moving || ring.has_value();
            ring.reset();
            continue;
        }

        const auto target = (float) RatioAxis::positionOf (*figure / state.decaySeconds);

        if (! ring.has_value())
            ring = state.reducedMode ? target : (float) RatioAxis::positionOf (measuredRatios[(size_t) band]);

        const auto distance = target - *ring;

        if (state.reducedMode || std::abs (distance) < 0.002f)
        {
            moving = moving || *ring != target;
            ring = target;
            continue;
        }

        ring = *ring + distance * step;
        moving = true;
    }

    return moving;
}

std::optional<float> MeasuredDecayView::shownSeconds (int band) const noexcept
{
    return band >= 0 && band < numBands ? shown[(size_t) band] : std::nullopt;
}

std::optional<float> MeasuredDecayView::ringRatio (int band) const noexcept
{
    if (band < 0 || band >= numBands || ! rings[(size_t) band].has_value())
        return std::nullopt;

    return (float) RatioAxis::ratioAt (*rings[(size_t) band]);
}

juce::String MeasuredDecayView::secondsText (float seconds) const
{
    return knobValueToText (seconds, knobValueFormatOf (tree, nimb::param::decay));
}

juce::String MeasuredDecayView::targetAddition (int band) const
{
    const auto figure = shownSeconds (band);
    return figure.has_value() ? ", measured " + secondsText (*figure) : juce::String();
}

juce::String MeasuredDecayView::tooltipAddition (int band) const
{
    const auto figure = shownSeconds (band);
    return figure.has_value() ? ". The ring shows the decay measured from the tail: " + secondsText (*figure) : juce::String();
}

// Where the tail really decays, quieter than the nodes it answers: a ring per measured band at its
// node's place on the frequency axis, and a faint line through neighbouring rings.
void MeasuredDecayView::paint (juce::Graphics& g) const
{
    const auto s = state.scale();
    const auto glowGain = state.glowGain();
    const auto ring = withAlphaClamped (state.lightTint, 0.8f * glowGain);
    const auto line = withAlphaClamped (state.lightTint, 0.3f * glowGain);
    std::optional<juce::Point<float>> previous;
    auto any = false;

    for (int band = 0; band < numBands; ++band)
    {
        const auto mark = rings[(size_t) band];

        if (! mark.has_value())
        {
            previous.reset();
            continue;
        }

        const juce::Point<float> centre (state.xOfNode (band), state.yOfRatio (RatioAxis::ratioAt (*mark)));

        if (previous.has_value())
        {
            g.setColour (line);
            g.drawLine ({ *previous, centre }, juce::jmax (1.0f, s));
        }

        g.setColour (ring);
        g.drawEllipse (juce::Rectangle<float> (15.0f * s, 15.0f * s).withCentre (centre), 1.5f * s);
        previous = centre;
        any = true;
    }

    if (! any)
        return;

    // The light's bright edge and fill run along the plot's foot, where the legend stands: a dark
    // chip keeps them behind it, so the legend reads the same over light and dark.
    const auto fade = juce::jlimit (0.0f, 1.0f, state.frameAlpha);
    const auto chip = legendBounds();
    g.setColour (plexa::glass::glassBg.withAlpha (0.92f * fade));
    g.fillRoundedRectangle (chip, 3.0f * s);

    const auto& font = state.fonts.axis;
    const juce::Point<float> legendRing (chip.getX() + 8.0f * s, chip.getCentreY());
    g.setColour (ring);
    g.drawEllipse (juce::Rectangle<float> (8.0f * s, 8.0f * s).withCentre (legendRing), juce::jmax (1.0f, s));
    g.setColour (plexa::glass::textMid.withMultipliedAlpha (fade));
    g.setFont (font);
    g.drawText (labelMeasured, chip.withLeft (legendRing.x + 9.0f * s), juce::Justification::centredLeft, false);
}

juce::Rectangle<float> MeasuredDecayView::legendBounds() const
{
    const auto s = state.scale();
    const auto& font = state.fonts.axis;
    if (font.getHeight() != legendFontHeight)
    {
        legendFontHeight = font.getHeight();
        legendTextWidth = font.getStringWidthFloat (labelMeasured);
    }

    const auto height = juce::jmax (12.0f * s, legendFontHeight + 4.0f * s);
    const auto width = 17.0f * s + legendTextWidth + 6.0f * s;
    return { state.plot.getX() + 6.0f * s, state.plot.getBottom() - 12.0f * s - height / 2.0f, width, height };
}
} // namespace nimb::ui

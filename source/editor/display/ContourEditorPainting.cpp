// The decay contour as drawn: a monotone curve through the six nodes, the nodes lit by their
// state, the value of the band being dragged or stepped, and the selected band's target.

#include "editor/display/ContourEditor.h"

#include "editor/controls/KnobValueText.h"
#include "editor/display/LightFieldPalette.h"

#include "glass/Palette.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
int truncated (float v) { return (int) v; }
} // namespace

void ContourEditor::paint (juce::Graphics& g)
{
    const auto glowGain = state.glowGain();
    const auto strength = state.contourStrength();
    paintContour (g, glowGain, strength);
    measured.paint (g);
    paintNodes (g, glowGain, strength);
    paintTexts (g);
}

void ContourEditor::paintContour (juce::Graphics& g, float glowGain, float strength)
{
    updateContour();

    g.setColour (withAlphaClamped (state.lightKey, 0.15f * glowGain * strength));
    g.fillPath (contourWide);
    g.setColour (withAlphaClamped (state.lightTint, 0.95f * glowGain * strength));
    g.fillPath (contourThin);
}

const juce::Path& ContourEditor::updateContour()
{
    // The ends run flat from the outer nodes to the grid lines' ends, clear of the ratio labels.
    const auto left = state.plot.getX() + 6.0f;
    const auto right = state.gridRight();
    std::array<juce::Point<float>, numBands + 2> points;
    points[0] = { juce::jmin (left, nodeCentre (0).x), nodeCentre (0).y };

    for (int i = 0; i < numBands; ++i)
        points[(size_t) i + 1] = nodeCentre (i);

    points[numBands + 1] = { juce::jmax (right, nodeCentre (numBands - 1).x), nodeCentre (numBands - 1).y };

    if (! contourMade || points != contourPoints)
    {
        contourPoints = points;
        contourMade = true;
        contour.clear();
        contour.startNewSubPath (points[0]);
        contour.lineTo (points[1]);

        // A monotone cubic through the nodes (Fritsch and Carlson): between two nodes the curve
        // never rises above the higher nor sinks below the lower, so it cannot swing past the
        // outer nodes or out of the ratio range. It is level at a peak, a trough and both ends.
        const auto node = [&] (int i) { return points[(size_t) i + 1]; };
        const auto secant = [&] (int i) {
            const auto dx = node (i + 1).x - node (i).x;
            return dx > 0.0f ? (node (i + 1).y - node (i).y) / dx : 0.0f;
        };

        std::array<float, numBands> slopes {};

        for (int i = 1; i < numBands - 1; ++i)
        {
            const auto before = secant (i - 1), after = secant (i);

            if (before * after > 0.0f)
                slopes[(size_t) i] = std::copysign (juce::jmin (0.5f * std::abs (before + after),
                                                                3.0f * std::abs (before), 3.0f * std::abs (after)),
                                                    before);
        }

        for (int segment = 0; segment < numBands - 1; ++segment)
        {
            const auto p1 = node (segment), p2 = node (segment + 1);
            const auto dx = p2.x - p1.x;

            for (int piece = 1; piece <= 12; ++piece)
            {
                const auto t = (float) piece / 12.0f;
                const auto t2 = t * t, t3 = t2 * t;
                const auto y = (2.0f * t3 - 3.0f * t2 + 1.0f) * p1.y + (t3 - 2.0f * t2 + t) * dx * slopes[(size_t) segment]
                               + (3.0f * t2 - 2.0f * t3) * p2.y + (t3 - t2) * dx * slopes[(size_t) segment + 1];
                contour.lineTo (p1.x + t * dx, y);
            }
        }

        contour.lineTo (points[numBands + 1]);
        juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (contourWide, contour, {}, 3.0f);
        juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (contourThin, contour, {}, 3.0f);
    }

    return contour;
}

void ContourEditor::paintNodes (juce::Graphics& g, float glowGain, float strength)
{
    const auto s = state.scale();

    for (int i = 0; i < numBands; ++i)
    {
        const auto active = i == hoveredBand || i == draggedBand || i == steppingBand || i == selectedBand;
        const auto centre = nodeCentre (i);
        const auto disc = [&] (float diameter, juce::Colour colour) {
            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
        };

        disc ((active ? 44.0f : 40.0f) * s, withAlphaClamped (state.lightKey, (active ? 0.18f : 0.11f) * glowGain * strength));
        disc ((active ? 24.0f : 20.0f) * s, withAlphaClamped (state.lightKey, (active ? 0.55f : 0.28f) * glowGain * strength));
        disc ((active ? 10.5f : 9.0f) * s,
              withAlphaClamped (active ? plexa::glass::textHi : state.lightTint, juce::jmin (glowGain, 1.0f) * strength));
    }

    // The value label of the dragged band and of the band being stepped, unless it is selected
    // (the selected band shows its entry instead).
    for (const auto band : { draggedBand, steppingBand != draggedBand ? steppingBand : -1 })
    {
        if (band < 0 || band >= numBands || band == selectedBand)
            continue;

        const auto ratio = bands[(size_t) band].displayedRatio;
        const auto centre = nodeCentre (band);
        valueLabelText = nimb::ui::bandRatioText (ratio) + "   " + bandSecondsText (state.decaySeconds * ratio);
        g.setColour (plexa::glass::textHi.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, state.frameAlpha)));
        g.setFont (state.fonts.valueLabel);
        g.drawText (valueLabelText,
                    juce::Rectangle<int> (truncated (centre.x - 60.0f * s), truncated (centre.y - 32.0f * s),
                                          truncated (120.0f * s), truncated (16.0f * s)),
                    juce::Justification::centred, false);
    }
}

void ContourEditor::paintTexts (juce::Graphics& g)
{
    if (state.isNonlin())
    {
        const auto strip = state.plot.reduced (16.0f);

        if (! strip.isEmpty())
        {
            g.setColour (plexa::glass::textMid);
            g.setFont (state.fonts.state);
            g.drawText (labelContourStored,
                        strip.withTop (juce::jmax (strip.getY(), strip.getBottom() - 30.0f)).toNearestInt(),
                        juce::Justification::centred, false);
        }
    }

    if (selectedBand >= 0 && selectedBand < numBands && entries[(size_t) selectedBand] != nullptr
        && entries[(size_t) selectedBand]->isVisible())
    {
        // As wide as the text needs (a measured time makes it longer than the entry), centred
        // under the entry and kept inside the plot.
        const auto entry = entries[(size_t) selectedBand]->getBounds();
        const auto& font = state.fonts.state;
        const auto width = juce::jmax (entry.getWidth(), (int) std::ceil (font.getStringWidthFloat (targetText)) + 8);
        const auto plot = state.plot.toNearestInt();
        const auto x = juce::jlimit (plot.getX(), juce::jmax (plot.getX(), plot.getRight() - width), entry.getCentreX() - width / 2);
        g.setColour (plexa::glass::textMid);
        g.setFont (font);
        g.drawText (targetText, juce::Rectangle<int> (x, entry.getBottom() + 2, width, 18), juce::Justification::centred, false);
    }
}
} // namespace nimb::ui

/*
 * Draws one panel per measurement, side by side in a single image, each showing every band's
 * energy decay curve in seconds on a -80 to 0 dB scale. For spaces other than the nonlinear one,
 * each band also gets a reference line with the slope its requested time implies, and its legend
 * entry names that time. The nonlinear space gets a fixed 1.8 s axis, no reference lines, and a
 * title saying its curve is a window rather than an exponential tail.
 */
#include "DecayCurvePlot.h"

#include "PlotFrame.h"

#include <algorithm>
#include <cmath>

namespace nimb::report
{
namespace
{
constexpr int kPanelWidth = 560;
constexpr int kPanelHeight = 440;
constexpr double kFloorDb = -80.0;

// Where a curve first falls to `db`, or nullopt.
std::optional<float> timeAtLevel (const analysis::TimeSeries& curve, float db)
{
    // Scans in time order and returns the first point at or below `db`, so a later rise back above
    // the level is ignored; a curve that never gets that low gives nullopt.
    for (std::size_t i = 0; i < curve.values.size(); ++i)
        if (curve.values[i] <= db)
            return curve.seconds[i];
    return std::nullopt;
}

void drawPanel (juce::Graphics& g, juce::Rectangle<int> bounds, const DecayMeasurement& m)
{
    const bool exponential = m.space != kNonlinSpace;
    // The axis covers the longest requested time plus 15 %, never less than half a second: a
    // longest band of 2 s gives 2.3 s.
    const double span = exponential ? std::max (0.5, m.contour.longestSeconds() * 1.15) : 1.8;
    PlotFrame frame (g, bounds, { 0.0, span }, { kFloorDb, 0.0 });
    juce::String title = juce::String (spaceName (m.space)) + ", " + m.contour.name;
    if (! exponential)
        title << " (window, not an exponential tail)";
    frame.drawFrame (title, "seconds", "energy decay (dB)");

    std::vector<PlotFrame::LegendEntry> legend;
    for (int band = 0; band < analysis::kNumDecayBands; ++band)
    {
        const auto& decay = m.analysis.bands[(std::size_t) band];
        const auto colour = seriesColour (band);
        frame.drawCurve (decay.decayCurve.seconds, decay.decayCurve.values, colour);

        // The requested slope, laid through the point where the fit begins.
        if (exponential)
            if (const auto start = timeAtLevel (decay.decayCurve, -5.0f))
            {
                const double requested = m.requestedSeconds[(std::size_t) band];
                // An RT60 falls 60 dB in `requested` seconds, so the 75 dB from -5 down to the -80
                // floor take requested x 75 / 60: for 2 s the line ends 2.5 s after its start.
                const float end = *start + static_cast<float> (requested * (-kFloorDb - 5.0) / 60.0);
                frame.drawCurve ({ *start, end }, { -5.0f, static_cast<float> (kFloorDb) }, colour.withAlpha (0.6f), 1.0f, true);
            }

        juce::String text = juce::String (analysis::decayBandLabel (band));
        if (exponential)
            text << ": " << juce::String (m.requestedSeconds[(std::size_t) band], 2) << " s asked";
        legend.push_back ({ text, colour, false });
    }
    if (exponential)
        legend.push_back ({ "requested slope", PlotFrame::ink(), true });
    frame.drawLegend (legend);
}
} // namespace

juce::Image drawDecayCurves (const std::vector<const DecayMeasurement*>& contours)
{
    // The width grows with the number of contours, each panel taking a 560-wide column at x = 560
    // x index.
    juce::Image image (juce::Image::RGB, kPanelWidth * static_cast<int> (contours.size()), kPanelHeight, true);
    juce::Graphics g (image);
    for (std::size_t i = 0; i < contours.size(); ++i)
        drawPanel (g, { kPanelWidth * static_cast<int> (i), 0, kPanelWidth, kPanelHeight }, *contours[i]);
    return image;
}

} // namespace nimb::report

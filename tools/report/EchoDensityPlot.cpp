/*
 * Draws every measured space's echo density over the first second on one 1000 x 520 chart, with a
 * labelled reference at 0.9 and a faint one at 1.0, and a legend giving each space's time to 0.9
 * in milliseconds, or saying it was not reached while audible.
 */
#include "EchoDensityPlot.h"

#include "PlotFrame.h"

namespace nimb::report
{

juce::Image drawEchoDensity (const std::vector<const DecayMeasurement*>& spaces, const juce::String& title)
{
    juce::Image image (juce::Image::RGB, 1000, 520, true);
    juce::Graphics g (image);
    PlotFrame frame (g, image.getBounds(), { 0.0, 1.0 }, { 0.0, 1.6 });
    frame.drawFrame (title, "seconds after the impulse", "normalised echo density");
    frame.drawHorizontal (0.9, PlotFrame::ink(), "0.9");
    frame.drawHorizontal (1.0, PlotFrame::faintInk());

    std::vector<PlotFrame::LegendEntry> legend;
    for (std::size_t i = 0; i < spaces.size(); ++i)
    {
        const auto& m = *spaces[i];
        frame.drawCurve (m.analysis.echoDensity.seconds, m.analysis.echoDensity.values, seriesColour ((int) i), 1.4f);
        const auto reached = m.echoDensityReached();
        juce::String text (spaceName (m.space));
        // The time is rounded to whole milliseconds: 0.1234 s reads 123 ms.
        text << (reached ? ": 0.9 at " + juce::String (juce::roundToInt (*reached * 1000.0)) + " ms" : juce::String (": not 0.9 while audible"));
        legend.push_back ({ text, seriesColour ((int) i), false });
    }
    frame.drawLegend (legend);
    return image;
}

} // namespace nimb::report

#pragma once

// A minimal chart drawn with juce::Graphics: a plot area with grid, tick
// labels, axis titles and a legend, and a mapping from data to pixels.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nimb::report
{

struct AxisRange
{
    double low = 0.0, high = 1.0;
    bool logarithmic = false;
};

class PlotFrame
{
public:
    // `bounds` is the whole panel; the plot area leaves room for labels.
    PlotFrame (juce::Graphics& g, juce::Rectangle<int> bounds, AxisRange x, AxisRange y);

    juce::Rectangle<float> plotArea() const noexcept { return area; }
    juce::Point<float> toPixel (double x, double y) const noexcept;
    float xToPixel (double x) const noexcept;
    float yToPixel (double y) const noexcept;

    // Background, grid, ticks, tick labels, axis titles and the title.
    void drawFrame (const juce::String& title, const juce::String& xTitle, const juce::String& yTitle);

    // A polyline clipped to the plot area; points outside the y range are clamped.
    void drawCurve (const std::vector<float>& xs, const std::vector<float>& ys, juce::Colour colour,
                    float thickness = 1.6f, bool dashed = false);
    void drawHorizontal (double y, juce::Colour colour, const juce::String& label = {});

    struct LegendEntry
    {
        juce::String text;
        juce::Colour colour;
        bool dashed = false;
    };
    // Top right of the plot area.
    void drawLegend (const std::vector<LegendEntry>& entries);

    static juce::Colour background() { return juce::Colour (0xff15171c); }
    static juce::Colour ink() { return juce::Colour (0xffd8dce4); }
    static juce::Colour faintInk() { return juce::Colour (0xff3a3f4a); }

private:
    std::vector<double> ticks (const AxisRange& range, int maxTicks) const;
    double fraction (const AxisRange& range, double value) const noexcept;

    juce::Graphics& g;
    juce::Rectangle<int> bounds;
    juce::Rectangle<float> area;
    AxisRange xRange, yRange;
};

// Distinct colours for up to eight curves on the dark background.
juce::Colour seriesColour (int index);

} // namespace nimb::report

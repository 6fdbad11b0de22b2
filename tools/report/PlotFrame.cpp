/*
 * Draws simple charts onto a juce::Graphics that the frame holds by reference. The constructor
 * cuts a plot area out of the panel. fraction maps a value to 0..1 on a linear or logarithmic
 * axis, and xToPixel and yToPixel turn that into pixels. drawFrame fills the whole panel, so it
 * goes first; drawCurve, drawHorizontal and drawLegend then draw over it. ticks picks round grid
 * values, and decimalsFor gives every label on one axis the same number of decimals.
 */
#include "PlotFrame.h"

#include <algorithm>
#include <cmath>

namespace nimb::report
{

juce::Colour seriesColour (int index)
{
    static const juce::uint32 colours[] = { 0xffe8685a, 0xfff2a541, 0xffe7d85b, 0xff7bd389,
                                            0xff5ac8e8, 0xff8a8cf0, 0xffd07be3, 0xffc0c4cc };
    // The index wraps around the eight colours, so curve 9 gets the same colour as curve 1.
    return juce::Colour (colours[(std::size_t) index % (sizeof (colours) / sizeof (colours[0]))]);
}

PlotFrame::PlotFrame (juce::Graphics& graphics, juce::Rectangle<int> panel, AxisRange x, AxisRange y)
    : g (graphics), bounds (panel), xRange (x), yRange (y)
{
    // Margins leave room for the y tick labels and rotated y title on the left (62 px), the x
    // labels and title below (42 px) and the chart title above (30 px). For example, an 800 x 500
    // panel gives a 722 x 428 plot area starting at (62, 30).
    area = panel.toFloat().withTrimmedLeft (62.0f).withTrimmedRight (16.0f).withTrimmedTop (30.0f).withTrimmedBottom (42.0f);
}

double PlotFrame::fraction (const AxisRange& range, double value) const noexcept
{
    // Values are floored at 1e-12 so that zero or negative data does not take the log of a
    // non-positive number. With a range of 20 to 20000, a value of 632 lands at about 0.5.
    if (range.logarithmic)
        return std::log (std::max (value, 1e-12) / range.low) / std::log (range.high / range.low);
    return (value - range.low) / (range.high - range.low);
}

float PlotFrame::xToPixel (double x) const noexcept
{
    return area.getX() + static_cast<float> (fraction (xRange, x)) * area.getWidth();
}

float PlotFrame::yToPixel (double y) const noexcept
{
    // Subtracts because pixel y grows downwards, so the low end of the range sits on the bottom
    // edge.
    return area.getBottom() - static_cast<float> (fraction (yRange, y)) * area.getHeight();
}

juce::Point<float> PlotFrame::toPixel (double x, double y) const noexcept
{
    return { xToPixel (x), yToPixel (y) };
}

std::vector<double> PlotFrame::ticks (const AxisRange& range, int maxTicks) const
{
    std::vector<double> result;
    if (range.logarithmic)
    {
        // Logarithmic axes get 1, 2 and 5 in each decade, kept only inside the range. For 20 to
        // 20000 this gives 20, 50, 100, 200, 500, 1k, 2k, 5k, 10k and 20k; maxTicks is not used
        // here.
        for (double decade = std::pow (10.0, std::floor (std::log10 (range.low))); decade <= range.high; decade *= 10.0)
            for (const double m : { 1.0, 2.0, 5.0 })
                if (decade * m >= range.low && decade * m <= range.high)
                    result.push_back (decade * m);
        return result;
    }

    const double span = range.high - range.low;
    // The raw step is rounded up to 1, 2, 2.5, 5 or 10 times a power of ten. For example, a range
    // of 0 to 60 with 8 ticks gives a raw step of 7.5, which becomes 10, so the ticks are 0, 10,
    // and so on up to 60.
    const double raw = span / std::max (1, maxTicks);
    const double magnitude = std::pow (10.0, std::floor (std::log10 (raw)));
    double step = magnitude;
    for (const double m : { 1.0, 2.0, 2.5, 5.0, 10.0 })
        if (m * magnitude >= raw)
        {
            step = m * magnitude;
            break;
        }
    // Ticks start at the first multiple of step at or above low. The 1e-9 span tolerance keeps the
    // top tick despite rounding as steps accumulate. Values within 1e-12 of the span from zero are
    // written as exactly 0.
    for (double t = std::ceil (range.low / step) * step; t <= range.high + 1e-9 * span; t += step)
        result.push_back (std::abs (t) < 1e-12 * span ? 0.0 : t);
    return result;
}

namespace
{
// Enough decimals to tell neighbouring ticks apart, the same for every tick.
int decimalsFor (const std::vector<double>& ticks)
{
    // Uses the gap between the first two ticks. A step of 0.25 fails at 0 and 1 decimals and
    // passes at 2; steps that never pass get 4 decimals.
    if (ticks.size() < 2)
        return 0;
    const double step = ticks[1] - ticks[0];
    for (int decimals = 0; decimals < 4; ++decimals)
    {
        const double scaled = step * std::pow (10.0, decimals);
        if (std::abs (scaled - std::round (scaled)) < 1e-6 * scaled)
            return decimals;
    }
    return 4;
}

juce::String tickText (double value, bool logarithmic, int decimals)
{
    // Logarithmic labels of 1000 or more are shown in thousands with a k, with one decimal unless
    // the value is a whole thousand: 2000 becomes 2k and 2500 becomes 2.5k.
    if (logarithmic)
        return value >= 1000.0 ? juce::String (value / 1000.0, std::fmod (value, 1000.0) == 0.0 ? 0 : 1) + "k"
                               : juce::String (juce::roundToInt (value));
    return decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));
}
} // namespace

void PlotFrame::drawFrame (const juce::String& title, const juce::String& xTitle, const juce::String& yTitle)
{
    g.setColour (background());
    g.fillRect (bounds);

    g.setFont (juce::Font (12.0f));
    // Grid lines are drawn in faintInk and their labels in ink, one pass per axis.
    const auto xTicks = ticks (xRange, 10), yTicks = ticks (yRange, 8);
    for (const double t : xTicks)
    {
        const float px = xToPixel (t);
        g.setColour (faintInk());
        g.drawVerticalLine (juce::roundToInt (px), area.getY(), area.getBottom());
        g.setColour (ink());
        g.drawText (tickText (t, xRange.logarithmic, decimalsFor (xTicks)), juce::Rectangle<float> (px - 30.0f, area.getBottom() + 4.0f, 60.0f, 14.0f),
                    juce::Justification::centred);
    }
    for (const double t : yTicks)
    {
        const float py = yToPixel (t);
        g.setColour (faintInk());
        g.drawHorizontalLine (juce::roundToInt (py), area.getX(), area.getRight());
        g.setColour (ink());
        g.drawText (tickText (t, yRange.logarithmic, decimalsFor (yTicks)), juce::Rectangle<float> (area.getX() - 58.0f, py - 7.0f, 52.0f, 14.0f),
                    juce::Justification::centredRight);
    }

    g.setColour (ink());
    g.drawRect (area, 1.0f);
    g.drawText (xTitle, juce::Rectangle<float> (area.getX(), area.getBottom() + 20.0f, area.getWidth(), 16.0f),
                juce::Justification::centred);

    {
        // The rotation turns the y title 90 degrees anticlockwise about a point 12 px from the
        // panel's left edge, at the plot's vertical centre, so it reads bottom to top. The saved
        // state undoes the rotation before the title is drawn.
        juce::Graphics::ScopedSaveState state (g);
        const auto centre = juce::Point<float> (static_cast<float> (bounds.getX()) + 12.0f, area.getCentreY());
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.drawText (yTitle, juce::Rectangle<float> (centre.x - 150.0f, centre.y - 8.0f, 300.0f, 16.0f), juce::Justification::centred);
    }

    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<float> (area.getX(), static_cast<float> (bounds.getY()) + 6.0f, area.getWidth(), 20.0f),
                juce::Justification::centredLeft);
}

void PlotFrame::drawCurve (const std::vector<float>& xs, const std::vector<float>& ys, juce::Colour colour,
                           float thickness, bool dashed)
{
    juce::Path path;
    bool started = false;
    // The y bounds are ordered here so that clamping works even when the range is given
    // high-to-low.
    const double yLow = std::min (yRange.low, yRange.high), yHigh = std::max (yRange.low, yRange.high);
    for (std::size_t i = 0; i < std::min (xs.size(), ys.size()); ++i)
    {
        // Skipped points do not break the line: the next kept point joins the previous one with
        // lineTo.
        if (! std::isfinite (xs[i]) || ! std::isfinite (ys[i]) || xs[i] < xRange.low || xs[i] > xRange.high)
            continue;
        const auto p = toPixel (xs[i], std::clamp (static_cast<double> (ys[i]), yLow, yHigh));
        if (started)
            path.lineTo (p);
        else
            path.startNewSubPath (p);
        started = true;
    }

    juce::Graphics::ScopedSaveState state (g);
    // Clipping to the plot area keeps thick or dashed strokes out of the labels. The saved state
    // lifts the clip again when the method returns.
    g.reduceClipRegion (area.toNearestInt());
    g.setColour (colour);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (dashed)
    {
        const float pattern[] = { 6.0f, 4.0f };
        juce::Path dashes;
        // The pattern is 6 px drawn, then 4 px gap.
        stroke.createDashedStroke (dashes, path, pattern, 2);
        g.fillPath (dashes);
    }
    else
    {
        g.strokePath (path, stroke);
    }
}

void PlotFrame::drawHorizontal (double y, juce::Colour colour, const juce::String& label)
{
    const float py = yToPixel (y);
    g.setColour (colour);
    const float pattern[] = { 4.0f, 4.0f };
    g.drawDashedLine (juce::Line<float> (area.getX(), py, area.getRight(), py), pattern, 2, 1.0f);
    if (label.isNotEmpty())
    {
        g.setFont (juce::Font (12.0f));
        // The label sits just above the line, at the left of the plot.
        g.drawText (label, juce::Rectangle<float> (area.getX() + 6.0f, py - 16.0f, 200.0f, 14.0f), juce::Justification::centredLeft);
    }
}

void PlotFrame::drawLegend (const std::vector<LegendEntry>& entries)
{
    g.setFont (juce::Font (12.0f));
    float width = 0.0f;
    for (const auto& e : entries)
        width = std::max (width, juce::Font (12.0f).getStringWidthFloat (e.text));
    const float rowHeight = 16.0f;
    // The box is as wide as the longest text plus 40 px for the sample line and gaps, and 16 px
    // tall per entry plus 8 px padding. It is placed 8 px in from the plot's top right corner.
    juce::Rectangle<float> box (area.getRight() - width - 48.0f, area.getY() + 8.0f, width + 40.0f,
                                rowHeight * static_cast<float> (entries.size()) + 8.0f);
    g.setColour (background().withAlpha (0.85f));
    g.fillRect (box);
    g.setColour (faintInk());
    g.drawRect (box, 1.0f);

    float y = box.getY() + 4.0f;
    for (const auto& e : entries)
    {
        g.setColour (e.colour);
        // A 20 px sample of the curve's stroke, centred vertically in its row, with the text
        // starting 6 px after it.
        const juce::Line<float> sample (box.getX() + 6.0f, y + rowHeight * 0.5f, box.getX() + 26.0f, y + rowHeight * 0.5f);
        if (e.dashed)
        {
            const float pattern[] = { 4.0f, 3.0f };
            g.drawDashedLine (sample, pattern, 2, 2.0f);
        }
        else
        {
            g.drawLine (sample, 2.0f);
        }
        g.setColour (ink());
        g.drawText (e.text, juce::Rectangle<float> (box.getX() + 32.0f, y, width + 8.0f, rowHeight), juce::Justification::centredLeft);
        y += rowHeight;
    }
}

} // namespace nimb::report

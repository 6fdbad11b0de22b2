#include "editor/window/KalderLogo.h"

#include <cmath>

namespace kalder
{
namespace
{
constexpr int imageHeight = 256;
constexpr float imageMargin = 4.0f; // keeps the anti-aliased rim off the image edge
const juce::Colour inkColour { 0xffe8ebf0 };

constexpr float strokeWidth = 11.0f;
constexpr float arcWidth = 7.0f;

juce::Path stroked (const juce::Path& centreLine, float width)
{
    juce::Path outline;
    juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, centreLine);
    return outline;
}

// The K: a stem, an arm up to the right, and a leg that springs from the arm rather than from
// the stem, which keeps the letter open and light.
juce::Path letterK()
{
    juce::Path lines;
    lines.startNewSubPath (10.0f, 8.0f);
    lines.lineTo (10.0f, 92.0f);

    const juce::Point<float> armStart (10.0f, 60.0f), armEnd (54.0f, 8.0f);
    lines.startNewSubPath (armStart);
    lines.lineTo (armEnd);

    const auto legStart = armStart + (armEnd - armStart) * 0.42f;
    lines.startNewSubPath (legStart);
    lines.lineTo (56.0f, 92.0f);

    return stroked (lines, strokeWidth);
}

// A single arc opening to the right of the K, like sound leaving it, and a dot at its heart.
juce::Path soundArc()
{
    const juce::Point<float> centre (58.0f, 50.0f);
    const auto radius = 33.0f;

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f,
                       juce::degreesToRadians (38.0f), juce::degreesToRadians (142.0f), true);

    auto shape = stroked (arc, arcWidth);
    shape.addEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre.translated (15.0f, 0.0f)));
    return shape;
}

juce::Path logoPath()
{
    auto path = letterK();
    path.addPath (soundArc());
    path.setUsingNonZeroWinding (true);
    return path;
}

juce::Image renderLogo()
{
    const auto path = logoPath();
    const auto bounds = path.getBounds().expanded (imageMargin * 100.0f / (float) imageHeight);
    const auto scale = (float) imageHeight / bounds.getHeight();
    const auto width = (int) std::ceil (bounds.getWidth() * scale);

    juce::Image image (juce::Image::ARGB, width, imageHeight, true);
    juce::Graphics g (image);
    g.setColour (inkColour);
    g.fillPath (path, juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()).scaled (scale));
    return image;
}
} // namespace

const juce::Image& logo()
{
    static const juce::Image image = renderLogo();
    return image;
}
} // namespace kalder

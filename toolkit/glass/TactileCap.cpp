/*
 * Renders a round knob cap sprite, and picks the colour key under which such sprites can be
 * shared. renderTactileCap paints in logical units through a scale transform. It lays down, in
 * order, a drop shadow, a vertical body gradient, a clipped top wash, an inner rim, an outline, a
 * lower shade arc and three light-catch arcs tinted by the colour's hue, each later layer sitting
 * over the earlier ones. capKeyColour rounds an accent's hue, saturation and brightness to fixed
 * steps, so near-identical accents map to one key.
 */
#include "TactileCap.h"

#include "GradientStops.h"
#include "Palette.h"

#include <cmath>

namespace plexa::glass
{
namespace
{
const juce::Colour black { 0xff000000 };
const juce::Colour white { 0xffffffff };

// Rounds to the nearest multiple of 1/steps; for example, hue 0.51 with 24 steps gives
// round(12.24)/24 = 0.5.
float roundToStep (float value, float steps) { return std::round (value * steps) / steps; }

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width)
{
    juce::Path arc;
    // The final true starts a new sub-path, so each call strokes one separate open arc.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::Colour capKeyColour (juce::Colour accent)
{
    float hue, saturation, brightness;
    accent.getHSB (hue, saturation, brightness);
    // Saturation and brightness in 0..1, rounded to sixteenths, give 17 levels each; alpha is
    // forced to 1 so an accent's transparency never splits keys.
    return juce::Colour::fromHSV (roundToStep (hue, 24.0f), roundToStep (saturation, 16.0f),
                                  roundToStep (brightness, 16.0f), 1.0f);
}

juce::Image renderTactileCap (int size, juce::Colour colour, float scale)
{
    const auto s = (float) juce::jmax (size, 8);
    const auto pad = std::ceil (0.3f * s);
    const auto side = s + 2.0f * pad;
    // Example: size 40 gives pad 12 and side 64, and at scale 2 a 128 by 128 image; the image is
    // at least one pixel even for a tiny scale.
    const auto pixels = juce::jmax (1, (int) std::ceil (scale * side));

    juce::Image image (juce::Image::ARGB, pixels, pixels, true);
    juce::Graphics g (image);
    // Everything below is in logical units; this transform maps them to the image's physical
    // pixels.
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto c = side / 2.0f;
    const auto r = s / 2.0f;
    const juce::Point<float> centre (c, c);
    const juce::Rectangle<float> body (c - r, c - r, s, s);

    // Drop shadow, a little below the cap so that it seems to stand on the panel.
    const juce::Point<float> shadowCentre (c, c + 0.11f * r);
    // For size 40 the shadow reaches 0.9 * 12 + 20 = 30.8 units from a centre 2.2 units below the
    // cap's centre.
    const auto shadowRadius = 0.9f * pad + r;
    g.setGradientFill (radialGradient (shadowCentre, shadowRadius, { { 0.0, black.withAlpha ((juce::uint8) 0x7a) },
                                                                     { 0.6, black.withAlpha ((juce::uint8) 0x52) },
                                                                     { 0.78, black.withAlpha ((juce::uint8) 0x21) },
                                                                     { 0.91, black.withAlpha ((juce::uint8) 0x0a) },
                                                                     { 1.0, black.withAlpha ((juce::uint8) 0x00) } }));
    g.fillEllipse (juce::Rectangle<float> (2.0f * shadowRadius, 2.0f * shadowRadius).withCentre (shadowCentre));

    g.setGradientFill (verticalGradient (c - r, c + r, { { 0.0, chipHi.brighter (0.1f) },
                                                         { 0.52, chipHi.darker (0.03f) },
                                                         { 1.0, chip.darker (0.16f) } }));
    g.fillEllipse (body);

    {
        // The saved state restores the clip when the block ends, so the outline and arcs drawn
        // later are not cut to the body.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path bodyOutline;
        bodyOutline.addEllipse (body);
        g.reduceClipRegion (bodyOutline);
        g.setGradientFill (verticalGradient (c - r, c - r + 0.42f * s, { { 0.0, white.withAlpha ((juce::uint8) 0x11) },
                                                                         { 1.0, white.withAlpha ((juce::uint8) 0x00) } }));
        // The wash covers the top 42 percent of the cap and fades from faint white to clear; the
        // clip keeps its rectangle corners inside the circle.
        g.fillRect (juce::Rectangle<float> (c - r, c - r, s, 0.42f * s));
    }

    const auto rimInset = 0.055f * r;
    const auto rimSize = nonNegative (s - 0.11f * r);
    g.setColour (black.withAlpha ((juce::uint8) 0x1a));
    // The inset and the size both take 0.11r off the ellipse, so it stays centred; the stroke is
    // never thinner than one unit.
    g.drawEllipse (c - r + rimInset, c - r + rimInset, rimSize, rimSize, juce::jmax (0.11f * r, 1.0f));

    g.setColour (line.withAlpha ((juce::uint8) 0xf2));
    // The half-unit offset and one-unit shrink keep the roughly one-unit outline inside the body's
    // edge.
    g.drawEllipse (c - r + 0.5f, c - r + 0.5f, s - 1.0f, s - 1.0f, 1.1f);

    // Lower shade: 6 o'clock plus and minus 1.15 radians.
    g.setColour (black.withAlpha ((juce::uint8) 0x57));
    strokeArc (g, centre, r - 0.8f, 1.9915928f, 4.2915926f, 1.2f);

    // Light catches along the top, a faint wash of the key's hue.
    float hue, saturation, brightness;
    colour.getHSB (hue, saturation, brightness);
    // Saturation is cut to 16 percent and brightness lifted into 0.55..0.95, so the catches read
    // as near-white light with a hint of the hue.
    const auto catchTint = juce::Colour::fromHSV (hue, saturation * 0.16f,
                                                  juce::jlimit (0.0f, 1.0f, 0.4f * brightness + 0.55f), 1.0f);

    struct LightCatch { float halfAngle, width, opacity; };
    for (const auto& lightCatch : { LightCatch { 1.45f, 1.6f, 0.12f },
                                    LightCatch { 1.15f, 1.3f, 0.3f },
                                    LightCatch { 0.8f, 1.0f, 0.6f } })
    {
        g.setColour (catchTint.withAlpha (lightCatch.opacity));
        // Arc angles run clockwise from 12 o'clock, so each catch is centred on the top; the
        // widest arc is also the thickest and faintest and the narrowest the most opaque, so the
        // light builds toward the top.
        strokeArc (g, centre, r - 1.0f, -lightCatch.halfAngle, lightCatch.halfAngle, lightCatch.width);
    }

    return image;
}
} // namespace plexa::glass

/*
 * Paints layered atmospheric backgrounds into a rectangle. paintGroundV3 derives a light colour
 * and a warm-shifted tail from one key colour, then stacks a flat wash, a broad bloom, a tighter
 * core, a hue-rotated side glow, a floor glow, a corner vignette and a film grain. Each layer is
 * skipped when its GroundSpec strength is zero or less. Every gradient is sized from the area's
 * longer side, so the look scales with the area. The grain comes from one fixed 128-pixel tile
 * that is built on first use and shared by every later render.
 */
#include "AtmosphericGround.h"

#include "GradientStops.h"

#include <cmath>

namespace plexa::glass
{
namespace
{
juce::Colour hsb (float hue, float saturation, float brightness)
{
    return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f);
}

// Wraps a hue into [0, 1), negatives included: 1.1 gives 0.1 and -0.1 gives 0.9.
float fractionOf (float value) { return value - std::floor (value); }

juce::Colour mix (juce::Colour from, juce::Colour to, float amount) { return from.interpolatedWith (to, amount); }

// The key's hue decides how much it warms the tail: full for reds to yellows, fading out
// through yellow-green, none for greens to violets, rising again through the magentas.
float warmthOf (float keyHue)
{
    const auto degrees = 360.0f * keyHue;

    if (degrees <= 70.0f)  return 1.0f;
    // Linear fade across 70 to 100 degrees: 85 degrees gives 1 - 15 / 30 = 0.5.
    if (degrees < 100.0f)  return 1.0f - (degrees - 70.0f) / 30.0f;
    if (degrees <= 320.0f) return 0.0f;
    // Above 320 degrees the warmth rises to 1 at 360: 340 degrees gives 0.5.
    return (degrees - 320.0f) / 40.0f;
}

// Keeps a square centred on a point from painting outside the area; an empty intersection draws
// nothing.
void fillClipped (juce::Graphics& g, juce::Rectangle<float> square, juce::Rectangle<float> area)
{
    const auto visible = square.getIntersection (area);

    if (! visible.isEmpty())
        g.fillRect (visible);
}
} // namespace

juce::Colour luminousTail (juce::Colour key, juce::Colour tail)
{
    const auto keyHue = key.getHue();
    const auto keySaturation = key.getSaturation();
    const auto tailSaturation = tail.getSaturation();

    // Any key saturation of 0.25 or more gives full weight, so only near-grey keys are damped.
    const auto t = juce::jmin (4.0f * keySaturation, 1.0f) * warmthOf (keyHue);

    // When t is above zero, the result takes the key's hue outright; only the saturation is
    // blended by t.
    if (t <= 0.0f)
        return tail;

    // Example: tail saturation 0.3, key saturation 0.1, warmth 1 give t = 0.4 and boosted = 0.405,
    // so the saturation becomes 0.3 + 0.105 * 0.4 = 0.342 at the tail's brightness.
    const auto boosted = juce::jlimit (0.0f, 1.0f, 1.35f * juce::jmax (tailSaturation, keySaturation));
    return hsb (keyHue, tailSaturation + (boosted - tailSaturation) * t, tail.getBrightness());
}

void paintCornerVignette (juce::Graphics& g, juce::Rectangle<float> area, float amount)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || amount <= 0.0f)
        return;

    // The darkness is capped at 0.2 alpha, however large the amount passed in.
    const auto a = juce::jmin (amount, 0.2f);
    const auto halfDiagonal = std::hypot (area.getWidth(), area.getHeight()) / 2.0f;
    // Example: a 300 x 400 area has half-diagonal 250, so each corner gets a radius of 100, drawn
    // in a 200 x 200 square of which only the quarter inside the area is filled.
    const auto radius = 0.4f * halfDiagonal;
    const juce::Colour black { 0xff000000 };

    for (const auto corner : { area.getTopLeft(), area.getTopRight(), area.getBottomLeft(), area.getBottomRight() })
    {
        g.setGradientFill (radialGradient (corner, radius, { { 0.0, black.withAlpha (a) },
                                                             { 0.4, black.withAlpha (0.42f * a) },
                                                             { 0.7, black.withAlpha (0.12f * a) },
                                                             { 1.0, juce::Colour (0x00000000) } }));
        fillClipped (g, juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (corner), area);
    }
}

namespace
{
juce::Image makeGrainTile()
{
    constexpr int side = 128;
    juce::Image tile (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());

    // "ZQM1GRN1" as a big-endian 64-bit number: a fixed seed, so the grain never crawls.
    juce::Random random ((juce::int64) 0x5A514D3147524E31LL);

    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            const auto colour = random.nextBool() ? juce::Colour (0xffffffff) : juce::Colour (0xff000000);
            const auto a = random.nextFloat();
            const auto b = random.nextFloat();
            // Each pixel's alpha is 0.25 plus a quarter of two uniform draws, so it spans 0.25 to
            // 0.75 and clusters around 0.5.
            tile.setPixelAt (x, y, colour.withAlpha (0.25f + (a + b) / 4.0f));
        }
    }

    return tile;
}
} // namespace

const juce::Image& grainTile()
{
    // Sixteen thousand random draws per call showed up in every background render; the pattern
    // is fixed, so one tile serves them all.
    static const juce::Image tile = makeGrainTile();
    return tile;
}

void paintGroundV3 (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const GroundSpec& recipe)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    // The light colour is the key brightened two ways and blended 40 percent toward the
    // brighter(0.4) form; the tail is that light pulled toward warm by luminousTail.
    const auto light = mix (colour.withMultipliedBrightness (1.55f), colour.brighter (0.4f), 0.4f);
    const auto tail = luminousTail (colour, light);
    const auto span = juce::jmax (w, h);
    const juce::Point<float> bloomCentre (x + recipe.bloomX * w, y + recipe.bloomY * h);

    if (recipe.wash > 0.0f)
    {
        g.setColour (colour.withAlpha (recipe.wash));
        g.fillRect (area);
    }

    if (const auto k = recipe.bloom; k > 0.0f)
    {
        // The bloom's radius is 0.85 of the longer side, but its alpha reaches zero at 0.7 of that
        // radius.
        g.setGradientFill (radialGradient (bloomCentre, 0.85f * span,
                                           { { 0.0, light.withAlpha (k) },
                                             { 0.18, mix (light, tail, 0.3f).withAlpha (0.62f * k) },
                                             { 0.36, mix (light, tail, 0.7f).withAlpha (0.3f * k) },
                                             { 0.55, tail.withAlpha (juce::jmin (0.02f, k)) },
                                             { 0.7, tail.withAlpha (0.0f) },
                                             { 1.0, tail.withAlpha (0.0f) } }));
        g.fillRect (area);
    }

    if (const auto k = recipe.core; k > 0.0f)
    {
        g.setGradientFill (radialGradient (bloomCentre, 0.22f * span,
                                           { { 0.0, light.withAlpha (k) },
                                             { 0.3, mix (light, tail, 0.25f).withAlpha (0.6f * k) },
                                             { 0.6, mix (light, tail, 0.65f).withAlpha (0.22f * k) },
                                             { 0.85, tail.withAlpha (0.06f * k) },
                                             { 1.0, tail.withAlpha (0.0f) } }));
        // The fill square is 0.44 of the longer side, the core gradient's full diameter, so
        // nothing is painted past its rim.
        fillClipped (g, juce::Rectangle<float> (0.44f * span, 0.44f * span).withCentre (bloomCentre), area);
    }

    if (const auto k = recipe.sideGlow; k > 0.0f)
    {
        // The side glow rotates both light and key by sideHue and wraps the hue, then recomputes
        // its own warm tail from the rotated pair.
        const auto sideLight = hsb (fractionOf (light.getHue() + recipe.sideHue), light.getSaturation(), light.getBrightness());
        const auto sideKey = hsb (fractionOf (colour.getHue() + recipe.sideHue), colour.getSaturation(), colour.getBrightness());
        const auto sideTail = luminousTail (sideKey, sideLight);

        // The side glow is centred a quarter of the way across and near the bottom edge of the
        // area.
        g.setGradientFill (radialGradient ({ x + 0.24f * w, y + 0.88f * h }, 0.6f * span,
                                           { { 0.0, sideLight.withAlpha (k) },
                                             { 0.3, mix (sideLight, sideTail, 0.4f).withAlpha (0.42f * k) },
                                             { 0.55, sideTail.withAlpha (juce::jmin (0.015f, k)) },
                                             { 0.7, sideTail.withAlpha (0.0f) },
                                             { 1.0, sideTail.withAlpha (0.0f) } }));
        g.fillRect (area);
    }

    if (const auto k = recipe.floorGlow; k > 0.0f)
    {
        g.setGradientFill (verticalGradient (y + 0.62f * h, y + h,
                                             { { 0.0, tail.withAlpha (0.0f) },
                                               { 0.3, tail.withAlpha (0.09f * k) },
                                               { 0.55, mix (light, tail, 0.55f).withAlpha (0.28f * k) },
                                               { 0.8, mix (light, tail, 0.2f).withAlpha (0.62f * k) },
                                               { 1.0, light.withAlpha (k) } }));
        // Only the bottom 38 percent is filled; the gradient runs from clear at its top to full
        // light at the area's bottom edge.
        g.fillRect (juce::Rectangle<float> (x, y + 0.62f * h, w, 0.38f * h));
    }

    // Drawn after every glow, so the corners darken over them.
    paintCornerVignette (g, area, recipe.vignette);

    if (recipe.grain > 0.0f)
    {
        // The tile is anchored at the area's floored origin so the grain stays fixed relative to
        // the area, and its opacity never exceeds 0.012.
        g.setTiledImageFill (grainTile(), (int) std::floor (x), (int) std::floor (y), juce::jmin (0.012f, recipe.grain));
        g.fillRect (area);
    }
}
} // namespace plexa::glass

/*
 * Renders the editor's background into one image at the window's pixel scale, clamped to 1 to 3,
 * which atmosphereImageBounds also uses to size that image. renderAtmosphere clears the image,
 * then paints in logical coordinates through a scaled context: a ground wash over the window, the
 * optional glow and ring, floor light in the field and meter panels, the light over the decay
 * display, and a corner vignette. Grain goes on last through a separate unscaled context, so it
 * lands pixel for pixel. The helpers here hold no state; each call paints afresh from the scene
 * and colours.
 */
#include "editor/window/AtmosphereRenderer.h"
#include "editor/PlotAxes.h"
#include "editor/display/LightField.h"

#include "glass/AtmosphericGround.h"
#include "glass/GradientStops.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
using plexa::glass::GradientStop;
using plexa::glass::radialGradient;

// The whole window: a faint wash, a bloom low in the middle and a hue-shifted side light.
constexpr plexa::glass::GroundSpec windowGround { 0.03f, 0.15f, 0.06f, 0.06f, 0.0f, 0.0f, 0.0f, 0.5f, 0.62f, 0.11f };

// The panels only get a floor light rising from their bottom edge; the meter column a shade less.
constexpr plexa::glass::GroundSpec panelGround { 0.0f, 0.0f, 0.0f, 0.06f, 0.085f, 0.0f, 0.0f, 0.5f, 0.3f, 0.0f };
constexpr plexa::glass::GroundSpec meterGround { 0.0f, 0.0f, 0.0f, 0.06f, 0.08f, 0.0f, 0.0f, 0.5f, 0.3f, 0.0f };

// A light at full strength: brighter than the key, and pulled toward white.
juce::Colour litColour (juce::Colour c)
{
    return c.withMultipliedBrightness (1.55f).interpolatedWith (c.brighter (0.4f), 0.4f);
}

// Sets the alpha as a byte from 0 to 255, replacing whatever alpha the colour had.
juce::Colour at (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

struct Lights
{
    juce::Colour lit, tail;

    // The lit colour on its way to the tail.
    juce::Colour toward (float amount) const { return lit.interpolatedWith (tail, amount); }
};

// The lit colour is derived once and handed with the key to luminousTail, so every painter below
// shares the same pair.
Lights lightsOf (juce::Colour key)
{
    const auto lit = litColour (key);
    return { lit, plexa::glass::luminousTail (key, lit) };
}

// Strictly positive, so a zero or negative width or height skips that panel's pass.
bool hasArea (juce::Rectangle<float> r) { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; }

void paintNimbGlow (juce::Graphics& g, juce::Rectangle<float> window, juce::Colour glow)
{
    const auto lit = litColour (glow);
    // For an 800 by 600 window the centre is (496, 132) and span is 800, so the bloom reaches 320
    // and the ring 128.
    const juce::Point<float> centre (0.62f * window.getWidth(), 0.22f * window.getHeight());
    const auto span = juce::jmax (window.getWidth(), window.getHeight());

    g.setGradientFill (radialGradient (centre, 0.4f * span, { { 0.0, at (lit, 0x16) }, { 0.2, at (lit, 0x0d) },
                                                              { 0.4, at (lit, 0x05) }, { 0.56, at (lit, 0x03) },
                                                              { 0.7, at (lit, 0) }, { 1.0, at (lit, 0) } }));
    g.fillRect (window);

    const auto ringRadius = 0.16f * span;
    // Bright at the centre, zero at 0.3, then back up to 0x05 at 0.6: a faint ring around a dim
    // core.
    g.setGradientFill (radialGradient (centre, ringRadius, { { 0.0, at (lit, 0x17) }, { 0.3, at (lit, 0) },
                                                             { 0.6, at (lit, 0x05) }, { 0.85, at (lit, 0x01) },
                                                             { 1.0, at (lit, 0) } }));
    // The ring's gradient is filled only over its own square, cut to the window; a centre outside
    // the window leaves nothing to fill.
    const auto ring = juce::Rectangle<float> (2.0f * ringRadius, 2.0f * ringRadius).withCentre (centre).getIntersection (window);

    if (! ring.isEmpty())
        g.fillRect (ring);
}

void paintBandColumns (juce::Graphics& g, juce::Rectangle<float> plot, const Lights& light, float uiScale)
{
    const auto halfWidth = 34.0f * uiScale;
    const auto edge = light.toward (0.6f);

    // Each of the six columns is 68 × uiScale wide, transparent at both edges and strongest at its
    // node; jmax keeps the height at zero for plots under 8 high.
    for (int band = 0; band < 6; ++band)
    {
        const auto x = LightFieldState::nodeXIn (plot, uiScale, band);

        juce::ColourGradient gradient;
        gradient.point1 = { x - halfWidth, 0.0f };
        gradient.point2 = { x + halfWidth, 0.0f };
        gradient.isRadial = false;
        gradient.addColour (0.0, at (light.tail, 0));
        gradient.addColour (0.28, at (edge, 0x04));
        gradient.addColour (0.5, at (light.lit, 0x06));
        gradient.addColour (0.72, at (edge, 0x04));
        gradient.addColour (1.0, at (light.tail, 0));

        g.setGradientFill (gradient);
        g.fillRect (juce::Rectangle<float> (x - halfWidth, plot.getY() + 4.0f, 2.0f * halfWidth,
                                            juce::jmax (0.0f, plot.getHeight() - 8.0f)));
    }
}

void paintGlowPool (juce::Graphics& g, juce::Rectangle<float> area, const Lights& light)
{
    // The fill reaches that far past the area on every side: a 224 wide pool at scale 1 gets a
    // reach of 190.4 and a fill 604.8 wide.
    const auto reach = 0.85f * area.getWidth();

    g.setGradientFill (radialGradient (area.getCentre(), reach, { { 0.0, at (light.lit, 0x12) },
                                                                 { 0.22, at (light.toward (0.3f), 0x0b) },
                                                                 { 0.45, at (light.toward (0.7f), 0x04) },
                                                                 { 0.7, at (light.tail, 0) },
                                                                 { 1.0, at (light.tail, 0) } }));
    g.fillRect (juce::Rectangle<float> (area.getX() - reach, area.getY() - reach,
                                        juce::jmax (0.0f, area.getWidth() + 2.0f * reach),
                                        juce::jmax (0.0f, area.getHeight() + 2.0f * reach)));
}

void paintFloorGlow (juce::Graphics& g, juce::Rectangle<float> plot, const Lights& light)
{
    const juce::Point<float> centre (plot.getX() + 0.5f * plot.getWidth(), plot.getY() + 0.3f * plot.getHeight());

    g.setGradientFill (radialGradient (centre, 0.5f * plot.getHeight(), { { 0.0, at (light.lit, 0x11) },
                                                                         { 0.22, at (light.toward (0.3f), 0x0a) },
                                                                         { 0.4, at (light.toward (0.7f), 0x05) },
                                                                         { 0.55, at (light.tail, 0x03) },
                                                                         { 0.72, at (light.tail, 0) },
                                                                         { 1.0, at (light.tail, 0) } }));
    // The gradient is transparent beyond 0.72 of its radius, and only the top 62 % of the plot is
    // filled.
    g.fillRect (plot.withHeight (0.62f * plot.getHeight()));
}

// The light standing over the decay display, kept inside the body.
void paintDisplayLight (juce::Graphics& g, const AtmosphereScene& scene, const Lights& light)
{
    const auto plot = scene.plotRect;
    const auto s = scene.uiScale;

    juce::Graphics::ScopedSaveState state (g);
    // The pools reach well beyond the plot, and this clip keeps them inside the body.
    g.reduceClipRegion (scene.bodyRect);

    paintBandColumns (g, plot, light, s);

    const auto poolWidth = 224.0f * s, poolHeight = 62.0f * s, inset = 18.0f * s;
    // Two pools, each inset 18 × s from one side of the plot and 12 × s below its top.
    paintGlowPool (g, { plot.getX() + inset, plot.getY() + 12.0f * s, poolWidth, poolHeight }, light);
    paintGlowPool (g, { plot.getRight() - inset - poolWidth, plot.getY() + 12.0f * s, poolWidth, poolHeight }, light);

    paintFloorGlow (g, plot, light);
}

// Beyond 3 physical pixels per logical pixel nobody sees a difference, only the cost.
float imageScaleOf (const AtmosphereScene& scene) { return juce::jlimit (1.0f, 3.0f, scene.pixelScale); }

// The grain tile magnified to the image's pixel scale, as the scaled context would draw it.
juce::Image grainTileAt (float scale)
{
    const auto& tile = plexa::glass::grainTile();

    // At scale 1 the shared tile is used as it is, with no copy.
    if (scale == 1.0f)
        return tile;

    // A tile 100 wide at scale 1.25 becomes 125; jmax keeps at least one pixel.
    const auto side = juce::jmax (1, juce::roundToInt ((float) tile.getWidth() * scale));
    juce::Image magnified (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
    juce::Graphics g (magnified);
    // Scaling by side over width rather than by scale makes the tile fill exactly the rounded
    // side.
    g.addTransform (juce::AffineTransform::scale ((float) side / (float) tile.getWidth()));
    g.setTiledImageFill (tile, 0, 0, 1.0f);
    g.fillAll();
    return magnified;
}

// Tiling the grain through the scaled context resamples every pixel of the window, which cost
// more than all the gradients together; a tile magnified once is laid pixel for pixel instead.
void paintGrain (juce::Image& image, const AtmosphereScene& scene)
{
    const auto scale = imageScaleOf (scene);
    juce::Graphics g (image);
    // A fresh context on the image has no transform, so the magnified tile is laid at opacity
    // 0.008 without resampling.
    g.setTiledImageFill (grainTileAt (scale), 0, 0, 0.008f);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) scene.width * scale, (float) scene.height * scale));
}
} // namespace

juce::Rectangle<int> atmosphereImageBounds (const AtmosphereScene& scene)
{
    const auto scale = imageScaleOf (scene);
    // Rounded up so the image covers the scaled window: 801 wide at 1.5 gives 1202; an empty scene
    // still gets a 1 by 1 image.
    return { juce::jmax (1, (int) std::ceil ((float) scene.width * scale)),
             juce::jmax (1, (int) std::ceil ((float) scene.height * scale)) };
}

void renderAtmosphere (juce::Image& image, const AtmosphereScene& scene, juce::Colour key, juce::Colour glow, bool nimb)
{
    // An invalid image is left untouched, with nothing drawn.
    if (! image.isValid())
        return;

    // Cleared first, so a scene of zero size leaves a transparent image instead of the previous
    // picture.
    image.clear (image.getBounds());

    if (scene.width <= 0 || scene.height <= 0)
        return;

    {
        juce::Graphics g (image);
        // From here on the painters work in the scene's logical coordinates.
        g.addTransform (juce::AffineTransform::scale (imageScaleOf (scene)));

        // With an empty clip nothing is painted, and the grain is skipped too.
        if (g.isClipEmpty())
            return;

        const juce::Rectangle<float> window (0.0f, 0.0f, (float) scene.width, (float) scene.height);
        const auto light = lightsOf (key);

        // Order matters: the ground lies under every glow, and the vignette goes last to darken
        // the corners of all of them.
        plexa::glass::paintGroundV3 (g, window, key, windowGround);

        if (nimb)
            paintNimbGlow (g, window, glow);

        if (const auto field = scene.fieldRect.toFloat(); hasArea (field))
            plexa::glass::paintGroundV3 (g, field, key, panelGround);

        if (const auto meters = scene.meterRect.toFloat(); hasArea (meters))
            plexa::glass::paintGroundV3 (g, meters.withHeight (juce::jmax (0.0f, meters.getHeight() - 196.0f * scene.uiScale)),
                                         key, meterGround);

        if (hasArea (scene.plotRect))
            paintDisplayLight (g, scene, light);

        plexa::glass::paintCornerVignette (g, window, 0.14f);
    }

    // Runs after the scaled context's block has closed, so its own context draws on the finished
    // image.
    paintGrain (image, scene);
}
} // namespace nimb::ui

/*
 * Keeps the editor's background as two cached images at physical pixel scale and composites them
 * on every paint. prepare re-renders only when the scene or image bounds differ from the last
 * render, or after invalidate, and reallocates only when the bounds change. setFirstLight and
 * relight set the light pair and re-render only if the images are already valid. advance moves the
 * crossfade clock that composite reads.
 */
#include "AtmosphereLayer.h"

#include "glass/LightMix.h"

namespace nimb::ui
{
void AtmosphereLayer::prepare (const AtmosphereScene& newScene)
{
    const auto bounds = atmosphereImageBounds (newScene);
    // An image that is not yet valid counts as a size change, so the first prepare always
    // allocates before it renders.
    const auto sizeChanged = ! atmosphereTo.isValid() || atmosphereTo.getBounds() != bounds;

    if (atmosphereValid && ! sizeChanged && newScene == scene)
        return;

    scene = newScene;
    // Clamped to 1..3: a pixelScale of 4 renders at 3.
    atmosphereScale = juce::jlimit (1.0f, 3.0f, newScene.pixelScale);

    if (sizeChanged)
        allocateImages (bounds);

    atmosphereValid = true;
    renderImages();
}

void AtmosphereLayer::composite (juce::Graphics& g, float alpha) const
{
    if (! atmosphereValid || alpha <= 0.001f)
        return;

    // The images are in physical pixels, so at scale 2 an 800-pixel-wide image covers 400 window
    // units.
    const auto toWindow = juce::AffineTransform::scale (1.0f / atmosphereScale);

    if (relightPulse)
    {
        // The clock's share of 280 ms is eased; 'from' fades out by the same amount that 'to'
        // fades in.
        const auto p = plexa::glass::easeGlass (relightPulseMs / crossfadeMs);
        g.setOpacity ((1.0f - p) * alpha);
        g.drawImageTransformed (atmosphereFrom, toWindow);
        g.setOpacity (p * alpha);
    }
    else
    {
        g.setOpacity (alpha);
    }

    g.drawImageTransformed (atmosphereTo, toWindow);
    g.setOpacity (1.0f);
}

void AtmosphereLayer::setFirstLight (const AtmosphereLight& light)
{
    fromLight = targetLight = light;
    relightPulse = false;

    if (atmosphereValid)
        renderImages();
}

void AtmosphereLayer::relight (const AtmosphereLight& shown, const AtmosphereLight& target)
{
    fromLight = shown;
    targetLight = target;
    relightPulseMs = 0.0f;
    relightPulse = true;

    if (atmosphereValid)
        renderImages();
}

void AtmosphereLayer::advance (float dtMs) noexcept
{
    if (! relightPulse)
        return;

    relightPulseMs += juce::jmax (0.0f, dtMs);
    // Negative steps are ignored; from 280 ms on, composite draws only 'to'.
    relightPulse = relightPulseMs < crossfadeMs;
}

void AtmosphereLayer::allocateImages (juce::Rectangle<int> bounds)
{
    atmosphereFrom = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    atmosphereTo = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
}

// Always the target light in the 'to' image: a re-render during a crossfade must not freeze
// whatever colour the light had reached, or the window would stay in it once the fade ends.
void AtmosphereLayer::renderImages()
{
    renderAtmosphere (atmosphereTo, scene, targetLight.key, targetLight.glow, targetLight.nimb);

    // setFirstLight clears the pulse first, so only the 'to' image is rendered for it.
    if (relightPulse)
        renderAtmosphere (atmosphereFrom, scene, fromLight.key, fromLight.glow, fromLight.nimb);
}
} // namespace nimb::ui

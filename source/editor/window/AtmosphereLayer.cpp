#include "editor/window/AtmosphereLayer.h"

#include "glass/LightMix.h"

namespace nimb::ui
{
namespace
{
float imageScaleFor (const AtmosphereScene& scene) { return juce::jlimit (1.0f, 3.0f, scene.pixelScale); }
} // namespace

void AtmosphereLayer::noteWindowSize (const AtmosphereScene& asked) noexcept
{
    // A drag sizes the window again display frame after display frame. Sizes set one after the
    // other with no frame between (a host settling its window, a picture taken at several sizes)
    // are each rendered at once, or the picture would show a stretched background.
    if (asked.width != wanted.width || asked.height != wanted.height)
    {
        dragging = msSinceResize > 0.0f && msSinceResize < resizeSettleMs;
        msSinceResize = 0.0f;
    }

    wanted = asked;
}

void AtmosphereLayer::prepare (const AtmosphereScene& newScene)
{
    noteWindowSize (newScene);

    if (atmosphereValid && atmosphereTo.isValid() && newScene == scene)
    {
        stretching = false;
        return;
    }

    // A single resize renders at once; the steps of a drag show the last image stretched, and
    // advance() asks for the repaint that renders the size the drag rests at.
    stretching = dragging && msSinceResize < resizeSettleMs && atmosphereTo.isValid()
                 && imageScaleFor (newScene) == atmosphereScale && scene.width > 0 && scene.height > 0;

    if (! stretching)
        render (newScene);
}

void AtmosphereLayer::composite (juce::Graphics& g, float alpha) const
{
    if (! atmosphereTo.isValid() || alpha <= 0.001f)
        return;

    const juce::Graphics::ScopedSaveState state (g);

    // Mid-drag the picture is thrown away a frame later: the cheapest stretch will do.
    if (stretching)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    if (relightPulse && atmosphereFrom.isValid())
    {
        const auto p = plexa::glass::easeGlass (relightPulseMs / crossfadeMs);
        g.setOpacity ((1.0f - p) * alpha);
        g.drawImageTransformed (atmosphereFrom, imageToWindow());
        g.setOpacity (p * alpha);
    }
    else
    {
        g.setOpacity (alpha);
    }

    g.drawImageTransformed (atmosphereTo, imageToWindow());
    g.setOpacity (1.0f);
}

juce::AffineTransform AtmosphereLayer::imageToWindow() const noexcept
{
    if (! stretching)
        return juce::AffineTransform::scale (1.0f / atmosphereScale);

    return juce::AffineTransform::scale ((float) wanted.width / ((float) scene.width * atmosphereScale),
                                         (float) wanted.height / ((float) scene.height * atmosphereScale));
}

void AtmosphereLayer::setFirstLight (const AtmosphereLight& light)
{
    fromLight = targetLight = light;
    relightPulse = false;
    atmosphereFrom = {};

    if (atmosphereValid && ! stretching)
        renderTo();
}

void AtmosphereLayer::relight (const AtmosphereLight& shown, const AtmosphereLight& target)
{
    const auto wasCrossfading = relightPulse;
    fromLight = shown;
    targetLight = target;
    relightPulseMs = 0.0f;
    relightPulse = true;

    if (! atmosphereValid || stretching || ! atmosphereTo.isValid())
    {
        // The next paint renders both lights at the window's present size.
        atmosphereValid = false;
        dragging = false;
        return;
    }

    // At rest the image on screen is the light being left: it becomes the crossfade's first
    // image as it is, and only the new light is rendered.
    if (! wasCrossfading && shown == toImageLight)
    {
        atmosphereFrom = std::move (atmosphereTo);
        atmosphereTo = {};
        renderTo();
        return;
    }

    renderTo();
    renderFrom();
}

bool AtmosphereLayer::advance (float dtMs) noexcept
{
    dtMs = juce::jmax (0.0f, dtMs);

    if (relightPulse)
    {
        relightPulseMs += dtMs;
        relightPulse = relightPulseMs < crossfadeMs;

        if (! relightPulse)
            atmosphereFrom = {};
    }

    const auto wasResting = msSinceResize >= resizeSettleMs;
    msSinceResize = juce::jmin (msSinceResize + dtMs, 1.0e9f);

    return stretching && ! wasResting && msSinceResize >= resizeSettleMs;
}

void AtmosphereLayer::render (const AtmosphereScene& newScene)
{
    scene = newScene;
    atmosphereScale = imageScaleFor (newScene);
    atmosphereValid = true;
    stretching = false;

    renderTo();

    if (relightPulse)
        renderFrom();
    else
        atmosphereFrom = {};
}

void AtmosphereLayer::ensureImage (juce::Image& image, juce::Rectangle<int> bounds)
{
    if (image.isValid() && image.getBounds() == bounds)
        return;

    image = {}; // the old pixels go before the new ones come
    image = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
}

// Always the target light in the 'to' image: a re-render during a crossfade must not freeze
// whatever colour the light had reached, or the window would stay in it once the fade ends.
void AtmosphereLayer::renderTo()
{
    ensureImage (atmosphereTo, atmosphereImageBounds (scene));
    renderAtmosphere (atmosphereTo, scene, targetLight.key, targetLight.glow, targetLight.nimb);
    toImageLight = targetLight;
}

void AtmosphereLayer::renderFrom()
{
    ensureImage (atmosphereFrom, atmosphereImageBounds (scene));
    renderAtmosphere (atmosphereFrom, scene, fromLight.key, fromLight.glow, fromLight.nimb);
}
} // namespace nimb::ui

#pragma once

#include "AtmosphereRenderer.h"

namespace nimb::ui
{
/** The colours one atmosphere image is rendered in. */
struct AtmosphereLight
{
    juce::Colour key, glow;
    bool nimb = false; // draws the violet glow and ring

    bool operator== (const AtmosphereLight& other) const noexcept
    {
        return key == other.key && glow == other.glow && nimb == other.nimb;
    }
};

/** The editor's background, cached: two images of the window at its physical pixel scale,
    the light being left and the light being reached, crossfaded over 280 ms after a change
    of light. The images are rendered only when the light, the size or the scale changes;
    every paint merely composites them.

    The layer remembers both lights of a running crossfade, so an image re-rendered halfway
    through it (a resize, a move to a screen of another scale) still shows its own end of
    the crossfade, which then runs on to the end. Message thread only. */
class AtmosphereLayer
{
public:
    static constexpr float crossfadeMs = 280.0f;

    /** Before compositing, in paint: (re)renders the images when they were invalidated, or
        the scene, its size or its pixel scale differ from the ones they show. Allocates only
        when the image size changes; does nothing at all when nothing changed. */
    void prepare (const AtmosphereScene& scene);

    /** Draws the images over the whole window at opacity alpha (the crossfade when one runs)
        and leaves the context's opacity at 1. Nothing is drawn before the first prepare. */
    void composite (juce::Graphics& g, float alpha) const;

    /** The editor's first light: shown at once, without a crossfade. */
    void setFirstLight (const AtmosphereLight& light);

    /** A change of light: crossfades from shown (the colours on screen at this moment) to
        target, restarting any crossfade that runs. */
    void relight (const AtmosphereLight& shown, const AtmosphereLight& target);

    /** One animation step of dtMs milliseconds; ends the crossfade after 280 ms. */
    void advance (float dtMs) noexcept;

    /** The layout changed: the next prepare renders afresh. A running crossfade goes on. */
    void invalidate() noexcept { atmosphereValid = false; }

    bool isValid() const noexcept { return atmosphereValid; }
    bool isCrossfading() const noexcept { return relightPulse; }
    const juce::Image& fromImage() const noexcept { return atmosphereFrom; }
    const juce::Image& toImage() const noexcept { return atmosphereTo; }
    float imageScale() const noexcept { return atmosphereScale; }

private:
    void allocateImages (juce::Rectangle<int> bounds);
    void renderImages();

    bool relightPulse = false;
    bool atmosphereValid = false;
    float relightPulseMs = 0.0f;
    juce::Image atmosphereFrom, atmosphereTo;
    float atmosphereScale = 1.0f;

    AtmosphereScene scene;
    AtmosphereLight fromLight, targetLight;
};
} // namespace nimb::ui

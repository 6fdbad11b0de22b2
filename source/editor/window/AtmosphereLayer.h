#pragma once

#include "editor/window/AtmosphereRenderer.h"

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
    bool operator!= (const AtmosphereLight& other) const noexcept { return ! operator== (other); }
};

/** The editor's background, cached: an image of the window at its physical pixel scale in the
    current light, and during the 280 ms crossfade after a change of light a second one in the
    light being left. The images are rendered only when the light, the size or the scale changes;
    every paint merely composites them.

    A window image costs up to 66 MB and a render far more than a display frame, so the layer
    holds the second image only while it crossfades, and while a corner drag resizes the window
    step after step it shows the last image stretched and renders once the size has rested.

    The layer remembers both lights of a running crossfade, so an image re-rendered halfway
    through it (a resize, a move to a screen of another scale) still shows its own end of
    the crossfade, which then runs on to the end. Message thread only. */
class AtmosphereLayer
{
public:
    static constexpr float crossfadeMs = 280.0f;
    /** How long the window's size must rest before a drag's last size is rendered. */
    static constexpr float resizeSettleMs = 150.0f;

    /** Before compositing, in paint: (re)renders the images when they were invalidated, or
        the scene, its size or its pixel scale differ from the ones they show. A size that
        follows another within resizeSettleMs, with time advanced between them, is left to
        advance(). Allocates only when the image size changes; does nothing at all when nothing
        changed. */
    void prepare (const AtmosphereScene& scene);

    /** Draws the images over the whole window at opacity alpha (the crossfade when one runs)
        and leaves the context's opacity at 1. Nothing is drawn before the first prepare. */
    void composite (juce::Graphics& g, float alpha) const;

    /** The editor's first light: shown at once, without a crossfade. */
    void setFirstLight (const AtmosphereLight& light);

    /** A change of light: crossfades from shown (the colours on screen at this moment) to
        target, restarting any crossfade that runs. */
    void relight (const AtmosphereLight& shown, const AtmosphereLight& target);

    /** One animation step of dtMs milliseconds; ends the crossfade after 280 ms. True when the
        window should be repainted: a resize has rested and the background can be rendered at
        its new size. */
    bool advance (float dtMs) noexcept;

    /** The layout changed: the next prepare renders afresh. A running crossfade goes on. */
    void invalidate() noexcept { atmosphereValid = false; }

    bool isValid() const noexcept { return atmosphereValid; }
    bool isCrossfading() const noexcept { return relightPulse; }
    /** True while a resized window shows its previous background stretched. */
    bool isStretching() const noexcept { return stretching; }
    const juce::Image& fromImage() const noexcept { return atmosphereFrom; }
    const juce::Image& toImage() const noexcept { return atmosphereTo; }
    float imageScale() const noexcept { return atmosphereScale; }

private:
    void noteWindowSize (const AtmosphereScene& asked) noexcept;
    void render (const AtmosphereScene& newScene);
    void ensureImage (juce::Image& image, juce::Rectangle<int> bounds);
    void renderTo();
    void renderFrom();
    juce::AffineTransform imageToWindow() const noexcept;

    bool relightPulse = false;
    bool atmosphereValid = false;
    float relightPulseMs = 0.0f;
    juce::Image atmosphereFrom, atmosphereTo;
    float atmosphereScale = 1.0f;

    AtmosphereScene scene;  // what the images show
    AtmosphereScene wanted; // what the last paint asked for
    AtmosphereLight fromLight, targetLight;
    AtmosphereLight toImageLight; // what the 'to' image shows

    // Resizing: the time since the window's size last changed, and whether the current size
    // came as one step of a drag (within resizeSettleMs of the one before).
    float msSinceResize = 1.0e9f;
    bool dragging = false;
    bool stretching = false;
};
} // namespace nimb::ui

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nimb::ui
{
/** Everything the background atmosphere reads from the editor, as plain values. */
struct AtmosphereScene
{
    int width = 0, height = 0;      // the window, in logical pixels
    float pixelScale = 1.0f;        // physical pixels per logical pixel of the image, 1 to 3
    float uiScale = 1.0f;           // the layout's scale against the 1100 x 740 design
    juce::Rectangle<int> fieldRect; // the body above the bar panel
    juce::Rectangle<int> meterRect; // the meter column at the right of the body
    juce::Rectangle<int> bodyRect;  // between the header and the knob strips
    juce::Rectangle<float> plotRect; // the decay display's plot in window coordinates; empty before it is laid out

    bool operator== (const AtmosphereScene& other) const noexcept
    {
        return width == other.width && height == other.height && pixelScale == other.pixelScale
               && uiScale == other.uiScale && fieldRect == other.fieldRect && meterRect == other.meterRect
               && bodyRect == other.bodyRect && plotRect == other.plotRect;
    }
    bool operator!= (const AtmosphereScene& other) const noexcept { return ! operator== (other); }
};

/** The size in physical pixels of an image that covers the scene's window at its pixel scale. */
juce::Rectangle<int> atmosphereImageBounds (const AtmosphereScene& scene);

/** Clears image and paints the window's background light for one space into it: the grounds
    under the body and the meters, six faint columns over the display's bands, glow pools and
    a floor glow over the plot, the violet glow and ring when nimb is set, a corner vignette and
    grain. The image is drawn at the scene's pixel scale. Costly: render on a change of light,
    size or scale, never per frame. */
void renderAtmosphere (juce::Image& image, const AtmosphereScene& scene, juce::Colour key, juce::Colour glow, bool nimb);
} // namespace nimb::ui

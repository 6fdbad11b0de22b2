#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace nimb::ui
{
/** A small drawing of the decay-contour display (its grid labels, its axis labels) made once at
    the device's pixel scale and drawn back pixel for pixel on every paint: text is the costliest
    thing to draw, in time and in the renderer's allocations. Made again when its area, the scale
    or its key (whatever else the drawing depends on) changes. */
class LightFieldCachedLayer
{
public:
    /** Makes the drawing again when needed: `draw` paints in the display's logical coordinates,
        clipped to `area`. */
    void update (juce::Rectangle<int> area, float pixelScale, juce::uint64 key,
                 const std::function<void (juce::Graphics&)>& draw);

    /** Draws the layer back 1:1 on the device's pixels with its top-left corner at `origin` (its
        area's, or a point less than a device pixel from it that lies on one); only inside `parts`
        when given (the rest of the area being transparent, that draws the same for less). */
    void paint (juce::Graphics& g, juce::Point<float> origin, const juce::RectangleList<int>* parts = nullptr) const;

    void invalidate() noexcept { valid = false; }

    /** The area the layer was last made for. */
    juce::Rectangle<int> getArea() const noexcept { return madeArea; }

private:
    juce::Image image;
    juce::Rectangle<int> madeArea;
    float madeScale = 0.0f;
    juce::uint64 madeKey = 0;
    bool valid = false;
};
} // namespace nimb::ui

/*
 * Caches one drawing as an image at the device pixel scale. update() redraws only when the area,
 * the scale or the key differs from the last making. paint() draws the image back, scaled down by
 * that scale, at the given origin and optionally clipped to parts.
 */
#include "editor/display/LightFieldCachedLayer.h"

namespace nimb::ui
{
void LightFieldCachedLayer::update (juce::Rectangle<int> area, float pixelScale, juce::uint64 key,
                                    const std::function<void (juce::Graphics&)>& draw)
{
    if (valid && area == madeArea && pixelScale == madeScale && key == madeKey)
        return;

    // The new values are recorded before the empty check, so an empty area also counts as made,
    // and paint draws nothing until something changes.
    valid = true;
    madeArea = area;
    madeScale = pixelScale;
    madeKey = key;

    if (area.isEmpty())
    {
        image = {};
        return;
    }

    // The image is the area times the scale, rounded, and at least 1 pixel. For example, 100x20 at
    // 1.5 gives 150x30.
    const auto w = juce::jmax (1, juce::roundToInt ((float) area.getWidth() * pixelScale));
    const auto h = juce::jmax (1, juce::roundToInt ((float) area.getHeight() * pixelScale));

    // An image of the same size is reused and cleared; otherwise a new, cleared ARGB software
    // image is made.
    if (! image.isValid() || image.getWidth() != w || image.getHeight() != h)
        image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    else
        image.clear (image.getBounds());

    juce::Graphics g (image);
    // This moves the area's top-left corner to the image origin and turns logical units into
    // device pixels.
    g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (pixelScale));
    g.reduceClipRegion (area);
    draw (g);
}

void LightFieldCachedLayer::paint (juce::Graphics& g, juce::Point<float> origin, const juce::RectangleList<int>* parts) const
{
    if (! valid || ! image.isValid())
        return;

    const juce::Graphics::ScopedSaveState state (g);

    if (parts != nullptr)
        g.reduceClipRegion (*parts);

    g.setOpacity (1.0f);
    // Scaling by 1/madeScale undoes the making scale, so each image pixel falls on one device
    // pixel when the destination has that scale.
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / madeScale).translated (origin));
}
} // namespace nimb::ui

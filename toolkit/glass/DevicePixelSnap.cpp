#include "DevicePixelSnap.h"

#include <cmath>

namespace plexa::glass
{
juce::Point<float> onDevicePixel (const juce::Component& component, juce::Point<float> local, float pixelScale)
{
    if (! (pixelScale > 0.0f))
        return local;

    // The context's scale holds the component transforms between the top level and the component
    // too; taken out of it, it maps the top level's coordinates onto device pixels.
    const auto* top = component.getTopLevelComponent();
    auto transformScale = 1.0f;

    for (const auto* c = &component; c != nullptr && c != top; c = c->getParentComponent())
        if (c->isTransformed())
            transformScale *= std::sqrt (std::abs (c->getTransform().getDeterminant()));

    const auto device = top->getLocalPoint (&component, local) * (pixelScale / transformScale);

    // JUCE blits a translation only when it lies less than 1/8 pixel past a whole pixel: aim a
    // little past it, so that rounding never falls short.
    constexpr float pastWholePixel = 1.0f / 64.0f;
    const juce::Point<float> snapped (std::round (device.x) + pastWholePixel, std::round (device.y) + pastWholePixel);
    return local + (snapped - device) / pixelScale;
}
} // namespace plexa::glass

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa::glass
{
/** `local` (a point in `component`'s coordinates) moved by less than a device pixel onto one, for
    an image drawn 1:1 on the device's pixels from there. Components sit on whole logical pixels,
    which at a scale of 1.25 or 1.75 can fall between device pixels; an image drawn 1:1 from such a
    place leaves JUCE's blit for its resampling fill, about ten times dearer per pixel.
    `pixelScale` is the painting context's physical pixel scale. Assumes, as every window and
    snapshot of a whole window does, that the top-level component's origin lies on a device pixel. */
juce::Point<float> onDevicePixel (const juce::Component& component, juce::Point<float> local, float pixelScale);
} // namespace plexa::glass

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nimb::snapshot
{

// Replaces `file` with the image as PNG; false if it cannot be written.
bool writePng (const juce::Image& image, const juce::File& file);

} // namespace nimb::snapshot

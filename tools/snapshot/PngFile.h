#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nimb::snapshot
{

// Writes the image as PNG through the tools' one write path (a file is
// replaced only once complete, a FIFO or a device written into); false if it
// cannot be written.
bool writePng (const juce::Image& image, const juce::File& file);

} // namespace nimb::snapshot

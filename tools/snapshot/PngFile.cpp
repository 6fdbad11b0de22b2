/*
 * Encodes an image as PNG by handing render::writeOutputFile a callback that writes the image into
 * the stream writeOutputFile supplies.
 */
#include "PngFile.h"

#include "render/RenderFiles.h"

namespace nimb::snapshot
{

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::PNGImageFormat png;
    // An empty result from writeOutputFile counts as success; the callback passes back
    // writeImageToStream's own result.
    return render::writeOutputFile (file, [&] (juce::OutputStream& stream) { return png.writeImageToStream (image, stream); }).isEmpty();
}

} // namespace nimb::snapshot

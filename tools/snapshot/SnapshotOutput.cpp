#include "SnapshotOutput.h"

#include "snapshot/PngFile.h"

#include <iostream>

namespace nimb::snapshot
{
std::optional<juce::File> outputFolder (int argc, char* argv[], const char* fallback, const char* tool)
{
    const auto folder = juce::File::getCurrentWorkingDirectory()
                            .getChildFile (argc > 1 ? juce::String::fromUTF8 (argv[1]) : juce::String (fallback));

    if (const auto created = folder.createDirectory(); created.failed())
    {
        std::cerr << tool << ": cannot create " << folder.getFullPathName() << ": " << created.getErrorMessage() << "\n";
        return std::nullopt;
    }

    return folder;
}

bool writePicture (const juce::Image& image, const juce::File& folder, const juce::String& name, const char* tool)
{
    const auto file = folder.getChildFile (name + ".png");

    if (! writePng (image, file))
    {
        std::cerr << tool << ": cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return true;
}
} // namespace nimb::snapshot

/*
 * Gives the picture tools their output folder and writes each picture into it. A tool calls
 * outputFolder once, stops with the exit code it set when nothing is returned, and then calls
 * writePicture for each image with the folder it got.
 */
#include "SnapshotOutput.h"

#include "render/ToolArguments.h"

#include "snapshot/PngFile.h"

#include <iostream>

namespace nimb::snapshot
{
std::optional<juce::File> outputFolder (int argc, char* argv[], const char* fallback, const char* tool, int& exitCode)
{
    const auto usage = juce::String ("usage: ") + tool + " [FOLDER]\n  Draws its pictures as PNG files into FOLDER (default "
                     + fallback + "), made when missing.";
    const auto arguments = render::plainArguments (argc, argv, tool, usage.toRawUTF8());
    // An exit code set by plainArguments is passed through as it is; more than one plain argument
    // prints the usage and gives 2.
    if (arguments.exitCode.has_value() || arguments.values.size() > 1)
    {
        if (arguments.values.size() > 1)
            std::cerr << usage << std::endl;
        exitCode = arguments.exitCode.value_or (2);
        return std::nullopt;
    }

    // With no argument the fallback name is used, resolved against the working folder like a given
    // folder name.
    const auto folder = juce::File::getCurrentWorkingDirectory()
                            .getChildFile (arguments.values.isEmpty() ? juce::String (fallback) : arguments.values[0]);

    // A folder that cannot be created ends the tool with exit code 1 after naming the folder and
    // the reason.
    if (const auto created = folder.createDirectory(); created.failed())
    {
        std::cerr << tool << ": cannot create " << folder.getFullPathName() << ": " << created.getErrorMessage() << "\n";
        exitCode = 1;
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

    // Each written picture is reported on standard output as its full path and pixel size.
    std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return true;
}
} // namespace nimb::snapshot

// Renders every element of the plexa toolkit into PNG files at scales 1 and 2, without a
// window: the board is painted straight into images.
//
//   toolkit-gallery [output-directory]     (default: out/gallery)

#include "render/ToolArguments.h"
#include "version/ToolVersion.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include "GalleryBoard.h"
#include "snapshot/PngFile.h"

#include <iostream>

int main (int argc, char* argv[])
{
    // A --version anywhere among the arguments prints and exits with 0 before any other parsing.
    if (nimb::tools::answeredVersion (argc, argv, "toolkit-gallery"))
        return 0;

    constexpr const char* usage = "usage: toolkit-gallery [FOLDER]\n"
                                  "  Draws the interface toolkit's gallery as PNG files into FOLDER (default out/gallery).";
    const auto arguments = nimb::render::plainArguments (argc, argv, "toolkit-gallery", usage);
    // Any exit code set by plainArguments is returned unchanged.
    if (arguments.exitCode.has_value())
        return *arguments.exitCode;
    // More than one folder prints the usage and exits with 2.
    if (arguments.values.size() > 1)
    {
        std::cerr << usage << "\n";
        return 2;
    }

    // Declared before the board, so it outlives the board: components are created and destroyed
    // while JUCE's GUI is initialised.
    const juce::ScopedJuceInitialiser_GUI juce;

    // A relative folder is resolved against the working directory.
    const auto outputDirectory = juce::File::getCurrentWorkingDirectory()
                                     .getChildFile (arguments.values.isEmpty() ? juce::String ("out/gallery") : arguments.values[0]);

    // An existing directory is not a failure; only a failed creation stops the tool.
    if (const auto created = outputDirectory.createDirectory(); created.failed())
    {
        std::cerr << "toolkit-gallery: cannot create " << outputDirectory.getFullPathName() << ": "
                  << created.getErrorMessage() << "\n";
        return 1;
    }

    GalleryBoard board;

    for (const auto scale : { 1, 2 })
    {
        // The true includes child components, and the scale multiplies the pixel size, so the 2x
        // image has twice the width and height of the 1x one.
        const auto image = board.createComponentSnapshot (board.getLocalBounds(), true, (float) scale);
        const auto file = outputDirectory.getChildFile ("toolkit-gallery@" + juce::String (scale) + "x.png");

        // The first failed write returns 1, so the 2x file is not attempted after a 1x failure.
        if (! nimb::snapshot::writePng (image, file))
        {
            std::cerr << "toolkit-gallery: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    }

    return 0;
}

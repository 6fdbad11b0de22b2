// Draws the Standalone's application icon: the maker's mark as the editor
// draws it (the light mark at nine-tenths opacity on the editor's dark glass),
// on a rounded square, as a PNG per size for the desktop's hicolor theme.
//
//   app-icon OUTPUT-DIRECTORY SIZE...      writes OUTPUT-DIRECTORY/<size>.png

#include "editor/window/KalderLogo.h"
#include "glass/Palette.h"
#include "render/ToolArguments.h"
#include "snapshot/PngFile.h"
#include "version/ToolVersion.h"

#include <iostream>

namespace
{
juce::Image drawIcon (int size)
{
    juce::Image icon (juce::Image::ARGB, size, size, true);
    juce::Graphics g (icon);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // A rounded square of the editor's glass with its hairline rim, a pixel in
    // from the edge so the anti-aliased corner stays inside the image.
    const auto tile = juce::Rectangle<float> ((float) size, (float) size).reduced ((float) size / 64.0f + 0.5f);
    const auto corner = tile.getWidth() * 0.2f;
    g.setColour (plexa::glass::glassBg);
    g.fillRoundedRectangle (tile, corner);
    g.setColour (plexa::glass::line);
    g.drawRoundedRectangle (tile.reduced (0.5f), corner, juce::jmax (1.0f, (float) size / 128.0f));

    // The mark as the editor paints it in its title and footer.
    const auto& mark = kalder::logo();
    const auto height = tile.getHeight() * 0.56f;
    const auto width = height * (float) mark.getWidth() / (float) mark.getHeight();
    g.setOpacity (0.9f);
    g.drawImage (mark, juce::Rectangle<float> (width, height).withCentre (tile.getCentre()), juce::RectanglePlacement::stretchToFit);
    return icon;
}
} // namespace

int main (int argc, char** argv)
{
    if (nimb::tools::answeredVersion (argc, argv, "app-icon"))
        return 0;

    constexpr const char* usage = "usage: app-icon OUTPUT-DIRECTORY SIZE...\n"
                                  "  Draws the application's icon as SIZE x SIZE PNG files into OUTPUT-DIRECTORY.";
    const auto arguments = nimb::render::plainArguments (argc, argv, "app-icon", usage);
    if (arguments.exitCode.has_value())
        return *arguments.exitCode;
    if (arguments.values.size() < 2)
    {
        std::cerr << usage << "\n";
        return 2;
    }

    const juce::File directory (juce::File::getCurrentWorkingDirectory().getChildFile (arguments.values[0]));
    if (! directory.createDirectory())
    {
        std::cerr << "app-icon: cannot create " << directory.getFullPathName() << "\n";
        return 1;
    }

    for (int i = 1; i < arguments.values.size(); ++i)
    {
        const int size = arguments.values[i].getIntValue();
        const auto file = directory.getChildFile (juce::String (size) + ".png");
        if (size < 16 || size > 1024 || ! nimb::snapshot::writePng (drawIcon (size), file))
        {
            std::cerr << "app-icon: cannot write a " << arguments.values[i] << " px icon to " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// Where the picture tools write, and how: the folder named on the command line (or a default),
// created when missing, and each PNG reported with its size so a reader knows what to open.
namespace nimb::snapshot
{
/** The folder named by the command line's one plain argument (or `fallback`, relative to the
    working folder), created; nothing after --help (the usage printed, `exitCode` 0) or an error
    that has been reported on standard error in the tool's name (`exitCode` 1, 2 for an option the
    tool does not take or more than one folder). */
std::optional<juce::File> outputFolder (int argc, char* argv[], const char* fallback, const char* tool, int& exitCode);

/** Writes `image` as `folder/name.png` and prints the path and size; false after reporting an error. */
bool writePicture (const juce::Image& image, const juce::File& folder, const juce::String& name, const char* tool);
} // namespace nimb::snapshot

/*
 * Entry point of the renderer. After the version answer and signal setup, it starts JUCE, converts
 * the arguments from UTF-8 and returns runCommandLine's result as the exit code.
 */
#include "render/RenderFiles.h"
#include "render/RenderJob.h"
#include "version/ToolVersion.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    if (nimb::tools::answeredVersion (argc, argv, "nimb-render"))
        return 0;

    // Before any thread starts, so every thread inherits the dispositions.
    nimb::render::installSignalCleanup();
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return nimb::render::runCommandLine (args, std::cout, std::cerr, isatty (STDERR_FILENO) != 0);
}

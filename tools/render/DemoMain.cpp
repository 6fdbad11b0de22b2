/*
 * Command-line tool that checks its arguments, builds the dry demo phrase at the requested rate
 * and writes it as a WAV file, with every message on standard error. Exit code 0 means written or
 * answered, 2 a usage or rate problem, and 1 a failed write.
 */
#include "render/DemoSignal.h"
#include "render/RenderFiles.h"
#include "render/ToolArguments.h"
#include "version/ToolVersion.h"

#include <iostream>

namespace
{
constexpr const char* usage = "usage: nimb-demo-signal OUT.wav [RATE]\n"
                              "  Writes the dry demo phrase (a drum hit, a sung vowel and a chord) as a 24-bit stereo WAV\n"
                              "  at RATE Hz (8000 to 384000, default 48000). OUT may be a FIFO, a device or /dev/stdout.";
}

// nimb-demo-signal OUT.wav [RATE]: writes the dry demo phrase.
int main (int argc, char* argv[])
{
    // When this reports true, the tool exits at once with 0, before signal setup or any argument
    // check.
    if (nimb::tools::answeredVersion (argc, argv, "nimb-demo-signal"))
        return 0;

    nimb::render::installSignalCleanup();

    const auto arguments = nimb::render::plainArguments (argc, argv, "nimb-demo-signal", usage);
    if (arguments.exitCode.has_value())
        return *arguments.exitCode;
    const auto& positional = arguments.values;

    // Only OUT and an optional RATE are taken; no value, or more than two, prints the usage and
    // exits with 2.
    if (positional.isEmpty() || positional.size() > 2)
    {
        std::cerr << usage << std::endl;
        return 2;
    }

    const double rate = positional.size() == 2 ? positional[1].getDoubleValue() : 48000.0;
    // Written as a negated range, so a NaN rate also fails, since every comparison with NaN is
    // false; 44100 passes and 4000 is refused.
    if (! (rate >= 8000.0 && rate <= 384000.0))
    {
        std::cerr << "nimb-demo-signal: the rate must be from 8000 to 384000 Hz" << std::endl;
        return 2;
    }

    // A relative OUT is resolved from the current directory; an absolute path stands as given.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    if (const auto error = nimb::render::writeDemoSignal (file, rate); error.isNotEmpty())
    {
        // Control characters in the message are escaped before they are printed.
        std::cerr << "nimb-demo-signal: " << nimb::render::escapeControlCharacters (error) << std::endl;
        return 1;
    }

    // On standard error, as every other word: OUT may be standard output.
    std::cerr << "wrote " << nimb::render::escapeControlCharacters (file.getFullPathName()) << std::endl;
    return 0;
}

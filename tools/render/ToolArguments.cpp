/*
 * Walks argv from its second entry, collecting plain arguments in order; the first --help or -h
 * prints the usage to standard output and ends with code 0, and the first other option ends with
 * code 2.
 */
#include "render/ToolArguments.h"

#include "render/RenderFiles.h"

#include <iostream>

namespace nimb::render
{
PlainArguments plainArguments (int argc, char* argv[], const char* tool, const char* usage)
{
    PlainArguments arguments;
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);
        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage << std::endl;
            arguments.exitCode = 0;
            return arguments;
        }
        // A lone dash has length 1, so it is kept as a value.
        if (arg.startsWith ("-") && arg.length() > 1)
        {
            std::cerr << tool << ": unknown option " << escapeControlCharacters (arg) << " (try --help)" << std::endl;
            arguments.exitCode = 2;
            return arguments;
        }
        arguments.values.add (arg);
    }
    return arguments;
}
} // namespace nimb::render

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The command line of a tool that takes only plain arguments (files and
// folders): --help or -h prints its usage and ends it, and anything else that
// starts with a dash is refused rather than taken for a file's name (a
// mistyped option once became a folder named after it).
namespace nimb::render
{
struct PlainArguments
{
    juce::StringArray values;
    // Set when the tool should end at once with this code: 0 after --help,
    // 2 after an option it does not take (said on standard error).
    std::optional<int> exitCode;
};

PlainArguments plainArguments (int argc, char* argv[], const char* tool, const char* usage);
} // namespace nimb::render

#pragma once

// Argument handling for nimb-decay, kept apart from its audio file reading so
// that it builds and is tested without the plug-in framework.

#include "DecayAnalysis.h"

#include <optional>
#include <string>
#include <vector>

namespace nimb::analysis
{

struct DecayCommandOptions
{
    // One or more impulse responses of the same setting, taken in different
    // modulation states: the broad bands are measured on the first, the
    // solver nodes on all of them together.
    std::vector<std::string> inputPaths;
    std::optional<BandTimes> requestedSeconds;
    std::optional<std::string> svgPath;
    int channel = 0;
    bool showHelp = false;
};

// Parses the arguments that follow the program name. Throws
// std::invalid_argument with a one-line message when they make no sense.
DecayCommandOptions parseDecayCommandLine (const std::vector<std::string>& arguments);

std::string decayCommandUsage();

} // namespace nimb::analysis

// nimb-realised-decay: what the display's realised decay shows for a file played through the
// plug-in, beside the node decays of the same settings' impulse responses; with --quick, --grid,
// --demo or --survey, the measure's surveys. See RealisedDecayCommand.h.

#include "realised-decay/RealisedDecayCommand.h"
#include "version/ToolVersion.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (nimb::tools::answeredVersion (argc, argv, "nimb-realised-decay"))
        return 0;

    const juce::ScopedJuceInitialiser_GUI juce;
    return nimb::realised::runCommandLine (std::vector<std::string> (argv + 1, argv + argc), std::cout, std::cerr);
}

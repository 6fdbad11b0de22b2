#include "render/DemoSignal.h"

#include <iostream>

// nimb-demo-signal OUT.wav [RATE]: writes the dry demo phrase.
int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: nimb-demo-signal OUT.wav [RATE]" << std::endl;
        return 2;
    }

    const double rate = argc == 3 ? juce::String (argv[2]).getDoubleValue() : 48000.0;
    if (! (rate >= 8000.0 && rate <= 384000.0))
    {
        std::cerr << "nimb-demo-signal: the rate must be from 8000 to 384000 Hz" << std::endl;
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (const auto error = nimb::render::writeDemoSignal (file, rate); error.isNotEmpty())
    {
        std::cerr << "nimb-demo-signal: " << error << std::endl;
        return 1;
    }

    std::cout << "wrote " << file.getFullPathName() << std::endl;
    return 0;
}

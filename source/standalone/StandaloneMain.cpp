// The Standalone's entry point. A terminal asks a program for its version or
// its usage without wanting a window (or having a display); JUCE's own entry
// point starts the application and opens the window whatever it is given, so
// those two answers come first and everything else goes on to JUCE.

#include <juce_events/juce_events.h>

#include <cstring>
#include <iostream>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
const char* commandName (const char* path)
{
    const char* slash = std::strrchr (path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool isOption (const char* argument, const char* longName, const char* shortName = nullptr)
{
    return std::strcmp (argument, longName) == 0 || (shortName != nullptr && std::strcmp (argument, shortName) == 0);
}
} // namespace

int main (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
    {
        if (isOption (argv[i], "--version"))
        {
            std::cout << JucePlugin_Name << " " << JucePlugin_VersionString << std::endl;
            return 0;
        }

        if (isOption (argv[i], "--help", "-h"))
        {
            std::cout << "usage: " << commandName (argv[0]) << " [--version] [--help]\n"
                      << JucePlugin_Name << " as an application of its own, on JACK or ALSA: choose the audio\n"
                      << "device, its inputs and outputs under Options > Audio/MIDI Settings." << std::endl;
            return 0;
        }
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
   #if JUCE_WINDOWS
    // JUCE on Windows reads the arguments from the wide command line itself.
    return juce::JUCEApplicationBase::main();
   #else
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
   #endif
}

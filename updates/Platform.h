#pragma once

#include <juce_core/juce_core.h>

namespace kalder::updates
{
/** How this build names itself to the update service and which answer members belong to it. */
struct Platform
{
    juce::String name;          // the "platform" query value
    juce::String versionMember; // the answer's own version member of this platform
    juce::String downloadMember; // the member of the answer's "download" object
};

inline Platform platformOf (const juce::String& name)
{
    return { name, name + "Version", name };
}

inline Platform thisPlatform()
{
   #if JUCE_MAC
    return platformOf ("mac");
   #elif JUCE_WINDOWS
    return platformOf ("win");
   #else
    return platformOf ("linux");
   #endif
}
} // namespace kalder::updates

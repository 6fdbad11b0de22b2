#pragma once

#include <juce_core/juce_core.h>

namespace kalder::updates
{
/** One answer of the update service as the checker keeps it. */
struct Info
{
    juce::String productKey;
    juce::String currentVersion;
    juce::String latestVersion;
    juce::String pageUrl;
    juce::String downloadUrl;
    juce::int64 checkedAt = 0; // wall-clock milliseconds since 1970; 0 = never
};
} // namespace kalder::updates

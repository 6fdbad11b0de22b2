#pragma once

// The plug-in as the build made it, in the formats a host loads: the VST3 and LV2 bundles (or
// older ones named in NIMB_VST3_BUNDLE_UNDER_TEST and NIMB_LV2_BUNDLE_UNDER_TEST), for the tests
// that load them through JUCE's hosting. The including target defines NIMB_VST3_BUNDLE,
// NIMB_LV2_BUNDLE and NIMB_LV2_URI.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace nimb::test
{
// The bundles under test: the built ones, or others named in the environment
// (NIMB_VST3_BUNDLE_UNDER_TEST, NIMB_LV2_BUNDLE_UNDER_TEST) to try an older build.
inline juce::String bundleUnderTest (const char* variable, const char* built)
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable (variable, {});
    return chosen.isNotEmpty() ? chosen : juce::String (built);
}

inline juce::File lv2BundleUnderTest() { return bundleUnderTest ("NIMB_LV2_BUNDLE_UNDER_TEST", NIMB_LV2_BUNDLE); }

struct Format
{
    const char* label;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    juce::String identifier;
    juce::String searchFolder;
};

inline std::vector<Format> builtFormats()
{
    const auto lv2Bundle = lv2BundleUnderTest();
    return {
        { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, bundleUnderTest ("NIMB_VST3_BUNDLE_UNDER_TEST", NIMB_VST3_BUNDLE), {} },
        { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, NIMB_LV2_URI, lv2Bundle.getParentDirectory().getFullPathName() },
    };
}
} // namespace nimb::test

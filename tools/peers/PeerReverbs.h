#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Other makers' reverbs, hosted through JUCE's LV2 support so they run on the
// same signal and blocks as ours.
namespace nimb::peers
{
// A control of a hosted plug-in, found by its displayed name and set from a
// value in the control's own units ("2" for a decay of 2 s).
struct PeerSetting
{
    juce::String name;
    juce::String value;
};

struct PeerReverb
{
    juce::String label;      // our name for it in benchmarks and reports
    juce::String pluginName; // the name the plug-in gives itself
    std::vector<PeerSetting> settings;
};

// Dragonfly's Hall, Room and Plate at a decay of about 2 s, wet only.
const std::vector<PeerReverb>& dragonflyReverbs();

struct LoadedPeer
{
    std::unique_ptr<juce::AudioPluginInstance> instance; // null when the plug-in could not be loaded
    juce::String report; // the settings as the plug-in now shows them, or why it is missing
};

// Finds `peer` among the system's LV2 plug-ins, prepares it for stereo blocks
// of `blockSize` at `sampleRate` and applies its settings.
LoadedPeer loadPeer (const PeerReverb& peer, double sampleRate, int blockSize);
} // namespace nimb::peers

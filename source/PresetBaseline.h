#pragma once

#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

namespace nimb
{

// Reads the settings as a fixed-size record, so that the settings a shown
// preset left behind can be kept and later compared with the settings now,
// under a spin lock and on the editor's tick, without allocating.
class PresetBaseline
{
public:
    // Normalised values in the processor's parameter order.
    using Values = std::array<float, param::numParameters>;

    explicit PresetBaseline (juce::AudioProcessorValueTreeState& tree);

    Values read() const noexcept;

    // Whether the settings moved from `baseline` to `now`. BYPASS never
    // counts, as no preset holds it; nor does MIX while the MIX lock holds it
    // apart from presets and slots.
    bool hasMoved (const Values& baseline, const Values& now, bool mixLocked) const noexcept;

private:
    std::vector<juce::AudioProcessorParameter*> parameters; // at most numParameters
    int mixIndex = -1, bypassIndex = -1;
};

} // namespace nimb

#pragma once

#include "engine/BlockParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace nimb
{

// Reads every parameter once per block from the tree's atomic values. A host
// can write anything into a parameter (NaN, infinity, a choice index past the
// end): each value is replaced by its default when not finite and clamped to
// its range, so no table is indexed out of bounds and nothing odd reaches audio.
class ParameterSnapshot
{
public:
    explicit ParameterSnapshot (juce::AudioProcessorValueTreeState& tree);

    dsp::BlockParameters read (double hostBpm) const noexcept;

    // The decay and band values only, for the tail length.
    float tailLengthSeconds() const noexcept;

private:
    struct Source
    {
        std::atomic<float>* value = nullptr;
        float minimum = 0.0f, maximum = 1.0f, fallback = 0.0f;

        float read() const noexcept;
    };

    Source sourceOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id) const;
    int readIndex (const Source& source) const noexcept { return static_cast<int> (source.read()); }

    Source space, decay, size, predelay, predelaySync, bloom, diffusion, modRate, modDepth, earlyLate, era;
    std::array<Source, 6> bandRatio;
    Source freeze, lowCut, highCut, loTone, hiTone, duckAmount, duckAttack, duckRelease;
    Source nimbBloom, nimbInterval, nimbDecay, nimbTone, width, mix, outTrim, bypass;
};

} // namespace nimb

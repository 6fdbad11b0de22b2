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

    // How long the output can go on after the input stops: endless while
    // FREEZE is on; otherwise the longest band's decay, the predelay (synced
    // to hostBpm when sync is on and the tempo is above 20 BPM), the ring of
    // the Nimb space's regeneration loop and half a second. At the extremes of
    // the ranges that is about 244.5 s (60 s x 4, 500 ms, 3.5 s, 0.5 s).
    double tailLengthSeconds (double hostBpm = 0.0) const noexcept;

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

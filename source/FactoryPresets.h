#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace nimb::presets
{

// One factory sound in plain parameter units. Parameters outside the record
// (output trim, bypass) are never touched by a preset; sync and freeze are
// always switched off.
struct FactoryPreset
{
    const char* bank;
    const char* name;
    int space;
    float decay, size, predelay, bloom, diffusion, modRate, modDepth, earlyLate;
    int era;
    std::array<float, 6> bands;
    float lowCut, highCut, loTone, hiTone, duckAmount, duckAttack, duckRelease, nimbBloom;
    int nimbInterval;
    float nimbDecay, nimbTone, width, mix;
};

constexpr int numFactoryPresets = 43;

// In program order: host program N is factory[N - 1]. Records of one bank are
// contiguous, so a menu groups them by comparing each bank with the previous one.
extern const std::array<FactoryPreset, numFactoryPresets> factory;

// Writes record `index` into the tree through host-notifying sets, without a
// gesture and without resetting the engine. With `keepMix` MIX keeps its value.
// An index outside the table changes nothing; a parameter the tree lacks is skipped.
void applyPreset (juce::AudioProcessorValueTreeState& tree, int index, bool keepMix);

// "Default" as a preset: every setting a preset sets goes back to its default (BYPASS and OUTPUT stay as
// they are, as with any preset; MIX too when keepMix is set).
void applyDefaults (juce::AudioProcessorValueTreeState& tree, bool keepMix);

} // namespace nimb::presets

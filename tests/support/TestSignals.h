/*
 * Seeded stereo test noise and a level measure: fillNoise writes uniform noise into every channel,
 * and rms reads back the level of one channel's stretch.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace nimb::test
{

// Deterministic stereo noise, different per channel.
inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::uint32 seed = 1, float level = 0.5f)
{
    juce::Random random (static_cast<juce::int64> (seed));
    // One generator runs through the channels in turn, so each channel continues the sequence and
    // differs from the others, while the same seed repeats the whole buffer.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * level);
}

inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += static_cast<double> (buffer.getSample (channel, i)) * buffer.getSample (channel, i);
    // A zero length divides by one and yields 0 instead of NaN.
    return std::sqrt (sum / std::max (1, length));
}

} // namespace nimb::test

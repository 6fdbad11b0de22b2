#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace nimb::render
{

// A short dry test phrase made from scratch: a drum hit, a vowel-like tone
// burst and a sustained chord, spaced so each one's tail can be heard.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);

// Writes the phrase as a 24-bit stereo WAV file. Returns an empty string on success.
juce::String writeDemoSignal (const juce::File& file, double sampleRate);

} // namespace nimb::render

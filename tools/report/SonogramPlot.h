#pragma once

// Short-time spectrum of an impulse response over time, level in colour.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nimb::report
{

struct Spectrogram
{
    double sampleRate = 0.0;
    double hopSeconds = 0.0;
    double binHz = 0.0;
    std::vector<std::vector<float>> framesDb; // per frame, per bin, dB relative to the loudest bin
};

// Hann-windowed frames of about 43 ms (a power of two at any rate), hop a
// quarter of that.
Spectrogram computeSpectrogram (const std::vector<float>& signal, double sampleRate);

juce::Image drawSpectrogram (const Spectrogram& spectrogram, const juce::String& title);

} // namespace nimb::report

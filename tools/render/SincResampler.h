#pragma once

// Band-limited resampling with a Kaiser-windowed sinc, evaluated at each
// output frame's exact time: output frame j stands at input time
// j * fromRate / toRate. The kernel is symmetric, so the signal keeps its
// timing (an impulse lands where it was, with no delay to make up), and a
// frame depends only on its index and the input around it, so a stream cut
// into blocks resamples exactly as the whole input would. Going down in rate
// lowers the cut-off with the output's Nyquist frequency, so nothing aliases.

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace nimb::render
{

class SincResampler
{
public:
    SincResampler (double fromRate, double toRate);

    // The input frames output frame `index` draws on, first to last; the
    // kernel reaches before 0 and past the input's end, where the input is silent.
    juce::int64 firstInputFor (juce::int64 index) const noexcept;
    juce::int64 lastInputFor (juce::int64 index) const noexcept;

    // The largest number of input frames one output frame draws on.
    int span() const noexcept { return 2 * static_cast<int> (std::ceil (reach)) + 2; }

    // Output frame `index`; `input` holds the input frames from `inputStart`
    // on, at least firstInputFor (index) to lastInputFor (index).
    float outputAt (juce::int64 index, const float* input, juce::int64 inputStart) const noexcept;

private:
    struct Position
    {
        juce::int64 frame; // the input frame at or before the output frame's time
        double fraction;   // how far past it, 0 to 1
    };
    Position positionOf (juce::int64 index) const noexcept;

    double fromRate, toRate;
    double cutoff; // as a share of the input's Nyquist frequency
    double reach;  // half the kernel's length, in input frames
    std::vector<float> kernel; // sinc times window, by zero crossings from the centre
};

} // namespace nimb::render

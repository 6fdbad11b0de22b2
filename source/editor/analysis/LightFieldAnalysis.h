#pragma once

#include "editor/FrameTiming.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace nimb::ui
{
/** The decay-contour display's analysis of the wet signal: a sliding window
    of the newest 2048 samples, one 2048-point transform per frame with new samples, 112
    logarithmic display bins from 30 Hz to 18 kHz, their smoothing in time and across bins.
    Works without a component; nothing here allocates after construction. */
class LightFieldAnalysis
{
public:
    static constexpr int numBins = 112;
    static constexpr int windowSize = 2048;
    static constexpr int fftOrder = 11;
    static constexpr int fftBins = windowSize / 2; // bins 0 .. 1023 are used

    LightFieldAnalysis();

    /** Moves `count` new samples into the window (older samples slide toward its start); only the
        newest 2048 are kept. Counts them as new for the next analyse(). */
    void append (const float* samples, int count) noexcept;

    /** One frame of analysis at `sampleRate`, `elapsedMs` after the previous one: rebuilds the bins
        when the rate moved by more than 1 Hz; with new samples since the last frame runs the
        transform and moves the smoothed levels toward its targets, otherwise lets them fall, each
        by as much as the elapsed time is worth (the rates are tuned per nominal frame). A rate
        that is not above 0 (not known yet) gives no spectrum: the levels fall as in a frame
        without samples. */
    void analyse (double sampleRate, double elapsedMs = nominalFrameMs) noexcept;

    // Per nominal frame: the share of the distance to the target covered when rising and when
    // falling, and the factor the levels keep in a frame without samples.
    static constexpr float risePerFrame = 0.55f;
    static constexpr float fallPerFrame = 0.12f;
    static constexpr float keptWithoutSamples = 0.94f;

    /** Zeroes the smoothed and displayed levels (the window keeps its samples). */
    void clearLevels() noexcept;

    /** Forgets the samples counted as new since the last analyse(). */
    void discardPending() noexcept { pendingSamples = 0; }

    const std::array<float, numBins>& displayedLevels() const noexcept { return displayed; }
    const std::array<float, numBins>& smoothedLevels() const noexcept { return smoothed; }
    const std::array<float, numBins>& targetLevels() const noexcept { return targets; }
    float largestDisplayedLevel() const noexcept;

    /** Centre frequency of display bin i: 30 * 600^(i / 111). */
    static double binCentreHz (int bin) noexcept;
    /** The display bin whose centre lies nearest to `hz` on the logarithmic axis. */
    static int binNearestTo (double hz) noexcept;

    int firstFftBin (int bin) const noexcept { return fftLo[(size_t) bin]; }
    int lastFftBin (int bin) const noexcept { return fftHi[(size_t) bin]; }
    double builtForRate() const noexcept { return builtRate; }
    int samplesAnalysedLastFrame() const noexcept { return lastFrameSamples; }

private:
    void buildBins (double sampleRate) noexcept;

    juce::dsp::FFT fft { fftOrder };
    std::array<float, windowSize> window {};
    std::array<float, windowSize> hann {};
    std::array<float, 2 * windowSize> fftBuffer {};
    std::array<float, numBins> smoothed {};
    std::array<float, numBins> displayed {};
    std::array<float, numBins> targets {};
    std::array<float, numBins> centreHz {};
    std::array<int, numBins> fftLo {};
    std::array<int, numBins> fftHi {};
    double builtRate = 0.0;
    int pendingSamples = 0;
    int lastFrameSamples = 0;
};
} // namespace nimb::ui

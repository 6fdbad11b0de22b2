/*
 * Keeps the newest 2048 samples in a sliding window and turns them, once per frame, into 112
 * display levels between 0 and 1. append only shifts samples in and counts them. analyse first
 * rebuilds the mapping from display bins to FFT bins when the rate changes. If new samples arrived
 * and bins exist for a known rate, it Hann-windows and transforms the window, then averages the
 * power in each display bin's FFT range and converts it to a tilted level. It then eases the
 * smoothed levels toward those targets; otherwise the levels decay. A 1-2-1 blur across neighbours
 * gives the displayed levels.
 */
#include "editor/analysis/LightFieldAnalysis.h"
#include "editor/PlotAxes.h"


#include <algorithm>
#include <cmath>
#include <cstring>

namespace nimb::ui
{
namespace
{
constexpr double lowestHz = FrequencyAxis::lowestHz;
constexpr double highestHz = FrequencyAxis::highestHz;
constexpr double fullScalePowerDb = 66.22659; // 10 log10 (2048^2)
} // namespace

LightFieldAnalysis::LightFieldAnalysis()
{
    for (int n = 0; n < windowSize; ++n)
        hann[(size_t) n] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (windowSize - 1)));

    for (int i = 0; i < numBins; ++i)
        centreHz[(size_t) i] = (float) binCentreHz (i);
}

double LightFieldAnalysis::binCentreHz (int bin) noexcept
{
    return FrequencyAxis::frequencyAt ((double) bin / (numBins - 1));
}

int LightFieldAnalysis::binNearestTo (double hz) noexcept
{
    // Written as a negation so NaN, zero and negative frequencies all map to bin 0.
    if (! (hz > 0.0))
        return 0;

    const auto position = FrequencyAxis::proportionOf (hz) * (numBins - 1);
    return juce::jlimit (0, numBins - 1, (int) std::lround (position));
}

void LightFieldAnalysis::append (const float* samples, int count) noexcept
{
    if (samples == nullptr || count <= 0)
        return;

    // Saturates at 2^30, so many appends between frames cannot overflow the int.
    pendingSamples = (int) std::min<long long> ((long long) pendingSamples + count, 1 << 30);

    if (count >= windowSize)
    {
        // A block at least as long as the window replaces it entirely with the block's last 2048
        // samples.
        std::memcpy (window.data(), samples + (count - windowSize), sizeof (float) * windowSize);
        return;
    }

    std::memmove (window.data(), window.data() + count, sizeof (float) * (size_t) (windowSize - count));
    std::memcpy (window.data() + (windowSize - count), samples, sizeof (float) * (size_t) count);
}

void LightFieldAnalysis::buildBins (double sampleRate) noexcept
{
    const auto perHz = (double) windowSize / sampleRate;

    for (int i = 0; i < numBins; ++i)
    {
        // Edges are geometric means of neighbouring centres, i.e. midpoints on the log axis; the
        // end bins reach to the axis limits.
        const auto lowerEdge = i == 0 ? lowestHz : std::sqrt (binCentreHz (i - 1) * binCentreHz (i));
        const auto upperEdge = i == numBins - 1 ? highestHz : std::sqrt (binCentreHz (i) * binCentreHz (i + 1));

        // Clamped as doubles first, so no rate turns into an integer out of range.
        const auto lo = (int) std::clamp (std::trunc (lowerEdge * perHz), 1.0, (double) (fftBins - 1));
        // At 48 kHz, perHz is about 0.043, so 30 Hz truncates to FFT bin 1. Clamping hi to at
        // least lo gives every display bin one or more FFT bins, and the lowest display bins can
        // share a bin. DC is never used.
        const auto hi = (int) std::clamp (std::trunc (upperEdge * perHz), (double) lo, (double) (fftBins - 1));

        fftLo[(size_t) i] = lo;
        fftHi[(size_t) i] = hi;
    }

    builtRate = sampleRate;
}

void LightFieldAnalysis::analyse (double sampleRate, double elapsedMs) noexcept
{
    // Non-finite or negative elapsed times count as no time, so nothing moves.
    elapsedMs = std::isfinite (elapsedMs) ? std::max (0.0, elapsedMs) : 0.0;
    const auto rateKnown = std::isfinite (sampleRate) && sampleRate > 0.0;

    // An unknown rate keeps the last built bins; none built yet means builtRate stays 0 and no
    // transform runs.
    if (rateKnown && (builtRate <= 0.0 || std::abs (sampleRate - builtRate) > 1.0))
        buildBins (sampleRate);

    lastFrameSamples = pendingSamples;
    const auto hasNewSamples = pendingSamples > 0 && builtRate > 0.0;
    pendingSamples = 0;

    if (hasNewSamples)
    {
        for (int n = 0; n < windowSize; ++n)
            fftBuffer[(size_t) n] = window[(size_t) n] * hann[(size_t) n];
        // The real-only JUCE transform works in a buffer of twice the size, so the upper half must
        // be zeroed each frame.
        std::fill (fftBuffer.begin() + windowSize, fftBuffer.end(), 0.0f);

        // Real-only forward transform: interleaved (re, im) pairs for bins 0 .. 1024.
        fft.performRealOnlyForwardTransform (fftBuffer.data(), true);

        for (int i = 0; i < numBins; ++i)
        {
            const auto lo = fftLo[(size_t) i];
            const auto hi = fftHi[(size_t) i];
            double sum = 0.0;

            for (int k = lo; k <= hi; ++k)
            {
                const auto re = (double) fftBuffer[(size_t) (2 * k)];
                const auto im = (double) fftBuffer[(size_t) (2 * k + 1)];
                sum += re * re + im * im;
            }

            // The mean rather than the sum, so wide high bins don't outweigh narrow low ones.
            const auto p = sum / (double) (hi - lo + 1);
            const auto db = 10.0 * std::log10 (std::max (p, 1.0e-12)) - fullScalePowerDb + 42.0;
            // +4.5 dB per octave about 1 kHz: +9 at 4 kHz, -9 at 250 Hz.
            const auto tilt = 4.5 * std::log2 ((double) centreHz[(size_t) i] / 1000.0);
            // Maps -64..-6 dB onto 0..1: for example, -35 dB gives 29 / 58 = 0.5.
            targets[(size_t) i] = (float) std::clamp ((db + tilt + 64.0) / 58.0, 0.0, 1.0);
        }

        const auto rise = approachOver (risePerFrame, elapsedMs);
        const auto fall = approachOver (fallPerFrame, elapsedMs);

        for (int i = 0; i < numBins; ++i)
        {
            auto& s = smoothed[(size_t) i];
            const auto target = targets[(size_t) i];
            s += (target - s) * (target > s ? rise : fall);
        }
    }
    else
    {
        const auto kept = decayOver (keptWithoutSamples, elapsedMs);

        for (auto& s : smoothed)
            s *= kept;
    }

    for (int i = 0; i < numBins; ++i)
    {
        // At the ends a bin stands in for its missing neighbour, so the weights still sum to 1.
        const auto left = smoothed[(size_t) std::max (0, i - 1)];
        const auto right = smoothed[(size_t) std::min (numBins - 1, i + 1)];
        displayed[(size_t) i] = 0.25f * left + 0.5f * smoothed[(size_t) i] + 0.25f * right;
    }
}

void LightFieldAnalysis::clearLevels() noexcept
{
    smoothed.fill (0.0f);
    displayed.fill (0.0f);
    targets.fill (0.0f);
}

float LightFieldAnalysis::largestDisplayedLevel() const noexcept
{
    return *std::max_element (displayed.begin(), displayed.end());
}
} // namespace nimb::ui

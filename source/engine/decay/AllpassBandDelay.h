#pragma once

#include "engine/decay/BandMixture.h"
#include "engine/decay/DecayBands.h"

#include <cmath>

namespace nimb::dsp
{

// How long a Schroeder allpass (-g + z^-N) / (1 - g z^-N) holds a band of
// frequencies, in samples: its group delay averaged over [omegaLow,
// omegaHigh]. The delay is N only on average over all frequencies; near
// multiples of 2 pi / N a positive g holds a band up to (1 + g) / (1 - g)
// times longer, and between them shorter. A loop that counts only N for its
// allpass decays too slowly or too quickly in the bands in between.
//
// The phase is -N omega - 2 atan2 (g sin N omega, 1 - g cos N omega); the
// atan2 term never wraps for |g| < 1, so the mean of the group delay is the
// phase difference over the band divided by its width.
inline double schroederBandDelay (int length, double g, double omegaLow, double omegaHigh) noexcept
{
    const double n = static_cast<double> (length);
    const auto swing = [n, g] (double omega) { return std::atan2 (g * std::sin (n * omega), 1.0 - g * std::cos (n * omega)); };
    if (omegaHigh - omegaLow < 1e-12)
    {
        const double c = std::cos (n * omegaLow);
        return n * (1.0 - g * g) / (1.0 - 2.0 * g * c + g * g);
    }
    return n + 2.0 * (swing (omegaHigh) - swing (omegaLow)) / (omegaHigh - omegaLow);
}

// Adds the group delay of that allpass, in samples, at `points` frequencies
// omegaFirst, omegaFirst + omegaStep, ... to delays[]; `offset` moves its
// length by a fraction of a sample or more (a modulated read). The cosines
// are stepped by rotation instead of being worked out one by one: a tank's
// first solves need thousands of them in one control step.
inline void addSchroederDelays (int length, double g, double omegaFirst, double omegaStep, int points, double* delays,
                                double offset = 0.0) noexcept
{
    const double n = static_cast<double> (length) + offset;
    const double scale = n * (1.0 - g * g);
    double c = std::cos (n * omegaFirst), s = std::sin (n * omegaFirst);
    const double cStep = std::cos (n * omegaStep), sStep = std::sin (n * omegaStep);
    for (int i = 0; i < points; ++i)
    {
        delays[i] += scale / (1.0 - 2.0 * g * c + g * g);
        const double next = c * cStep - s * sStep;
        s = s * cStep + c * sStep;
        c = next;
    }
}

// A band's modes do not all stay in a loop equally long: where the allpasses
// hold a frequency longer, its modes lie closer together and lose less per
// second, and the band's T30 comes out longer than the mean delay promises.
// Given the loop delay at `points` equally spaced frequencies across a band
// (the modes' density follows it) and the delay the loss was solved for,
// returns how much longer the band's T30 is than asked.
inline double bandT30Stretch (const double* loopDelay, int points, double solvedDelay) noexcept
{
    double time[kMostMixturePoints];
    for (int i = 0; i < points; ++i)
        time[i] = loopDelay[i] / solvedDelay; // decay time per requested one
    return mixtureT30 (loopDelay, time, points);
}

// Modulation moves every mode of a loop along with the loop's length, so a
// mode does not stay on one peak or trough of its allpasses' delay: it
// decays at its rates averaged over the frequencies it wanders across.
// Given the wander as a Gaussian of standard deviation `spread` (radians per
// sample), writes to delays[] the loop delay whose decay rate is that
// average (the harmonic mean over three Hermite nodes, exact for a rate that
// is a polynomial of up to fifth degree across the wander) at the `points`
// evenly spaced frequencies from omegaFirst on which loopDelaysAt (omega0,
// out) writes the loop's delay to out[] when its grid starts at omega0.
// A wander that moves the finest ripple, that of the longest allpass (in
// samples), by less than a sixtieth of its period changes next to nothing
// and is not sampled.
template <int MostPoints, typename LoopDelaysAt>
void wanderedLoopDelays (double omegaFirst, double spread, int longestAllpass, int points, double* delays,
                         LoopDelaysAt&& loopDelaysAt) noexcept
{
    constexpr double kNode[3] = { 0.0, 1.7320508075688772, -1.7320508075688772 };
    constexpr double kWeight[3] = { 2.0 / 3.0, 1.0 / 6.0, 1.0 / 6.0 };
    if (! (spread * longestAllpass > 0.1))
    {
        loopDelaysAt (omegaFirst, delays);
        return;
    }
    double rates[MostPoints] {};
    for (int q = 0; q < 3; ++q)
    {
        double at[MostPoints];
        loopDelaysAt (omegaFirst + spread * kNode[q], at);
        for (int i = 0; i < points; ++i)
            rates[i] += kWeight[q] / at[i];
    }
    for (int i = 0; i < points; ++i)
        delays[i] = 1.0 / rates[i];
}

// The variance, in squared samples, that a sine of `amplitude` samples at
// `cyclesPerSample` shows over a window of `windowSamples`: what a mode
// riding on it wanders across while its band is measured. A window of many
// cycles sees the whole swing (half the squared amplitude); a short one sees
// only the part of a cycle it holds.
inline double sineWanderVariance (double amplitude, double cyclesPerSample, double windowSamples) noexcept
{
    const double x = 3.14159265358979323846 * cyclesPerSample * windowSamples;
    const double sinc = x > 1.0e-9 ? std::sin (x) / x : 1.0;
    return 0.5 * amplitude * amplitude * (1.0 - sinc * sinc);
}

} // namespace nimb::dsp

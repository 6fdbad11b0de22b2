#pragma once

#include <cmath>

namespace nimb::dsp
{

// The most groups of modes a band's mixture is worked out for.
inline constexpr int kMostMixturePoints = 128;

// A band whose modes do not all decay at one rate: its energy decay is a sum
// of exponentials whose slower members take over as it falls, so its T30
// (-5 to -35 dB of the backward integral, the way a band's decay is
// measured) comes out longer than the mean rate promises. Given each group
// of modes' share of the band's energy per unit of decay time and its decay
// time (any unit), returns the band's T30 in that unit. At most kMostMixturePoints groups.
inline double mixtureT30 (const double* share, const double* time, int points) noexcept
{
    constexpr double kLn1e6 = 13.815510557964274; // 60 dB in nepers of power
    double longest = 0.0, total = 0.0, weightedTime = 0.0;
    for (int i = 0; i < points; ++i)
    {
        longest = std::fmax (longest, time[i]);
        total += share[i] * time[i];
        weightedTime += share[i] * time[i] * time[i];
    }
    // Where the integral starts the search: the energy's mean decay time.
    const double meanTime = weightedTime / total;

    // The backward integral at time t and its slope.
    const auto integralAt = [&] (double t, double& slope) {
        double sum = 0.0;
        slope = 0.0;
        for (int i = 0; i < points; ++i)
        {
            const double term = share[i] * time[i] * std::exp (-kLn1e6 * t / time[i]);
            sum += term;
            slope -= term * kLn1e6 / time[i];
        }
        return sum;
    };

    // The integral falls monotonically and its logarithm almost linearly, so
    // Newton's method on the logarithm lands in a few steps; the bracket
    // catches a step that overshoots. By the longest decay time every member
    // has fallen 60 dB, so the level sought lies before it.
    const double resolution = 1e-8 * longest;
    const auto timeAtDb = [&] (double db) {
        const double logLevel = std::log (total) + db * (std::log (10.0) / 10.0);
        double lo = 0.0, hi = longest;
        double t = -db / 60.0 * meanTime;
        for (int i = 0; i < 60; ++i)
        {
            double slope = 0.0;
            const double value = integralAt (t, slope);
            const double error = std::log (value) - logLevel;
            const double next = t - error * value / slope;
            // Converged: a step this small is taken whatever the bracket says
            // (at an exact hit the bracket closes on t itself).
            if (std::abs (next - t) < resolution)
                return next;
            (error > 0.0 ? lo : hi) = t;
            t = (next > lo && next < hi) ? next : 0.5 * (lo + hi);
        }
        return t;
    };
    return 2.0 * (timeAtDb (-35.0) - timeAtDb (-5.0));
}

} // namespace nimb::dsp

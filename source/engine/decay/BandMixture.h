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
    double weight[kMostMixturePoints], rate[kMostMixturePoints];
    for (int i = 0; i < points; ++i)
    {
        longest = std::fmax (longest, time[i]);
        weight[i] = share[i] * time[i]; // each group's whole energy
        rate[i] = kLn1e6 / time[i];
        total += weight[i];
        weightedTime += weight[i] * time[i];
    }
    // Where the searches start: the energy's mean decay time.
    const double meanTime = weightedTime / total;

    // The backward integral at time t and its slope.
    const auto integralAt = [&] (double t, double& slope) {
        double sum = 0.0;
        slope = 0.0;
        for (int i = 0; i < points; ++i)
        {
            const double term = weight[i] * std::exp (-rate[i] * t);
            sum += term;
            slope -= term * rate[i];
        }
        return sum;
    };

    // The integral falls monotonically and its logarithm almost linearly, so
    // Newton's method on the logarithm lands in a few steps, from the left
    // (the logarithm is convex); the bracket catches a step that overshoots.
    // By the longest decay time every member has fallen 60 dB, so the level
    // sought lies before it.
    const double resolution = 1e-7 * longest;
    const double logTotal = std::log (total);
    const auto timeAtDb = [&] (double db, double t) {
        const double logLevel = logTotal + db * (std::log (10.0) / 10.0);
        double lo = 0.0, hi = longest;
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
    // The -35 dB search starts where the decay at -5 dB would take it; the
    // slower members only push it later.
    const double at5 = timeAtDb (-5.0, 5.0 / 60.0 * meanTime);
    return 2.0 * (timeAtDb (-35.0, at5 + 0.5 * meanTime) - at5);
}

} // namespace nimb::dsp

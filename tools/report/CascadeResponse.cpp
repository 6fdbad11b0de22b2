/*
 * Builds a fixed set of frequencies up to Nyquist and finds the loudest point of a shelf cascade's
 * magnitude response over them. The constructor merges an even linear spread with a logarithmic
 * one from 5 Hz, sorts them and keeps the cosines and sines of w and 2w, so largestGainDb needs no
 * trigonometry per query.
 */
#include "CascadeResponse.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nimb::report
{

DenseFrequencyGrid::DenseFrequencyGrid (double sampleRate, int linearPoints, int logPoints)
{
    const double nyquist = 0.5 * sampleRate;
    for (int i = 0; i <= linearPoints; ++i)
        frequencies.push_back (nyquist * i / linearPoints);
    const double lowest = 5.0;
    for (int i = 0; i < logPoints; ++i)
        frequencies.push_back (lowest * std::pow (nyquist / lowest, static_cast<double> (i) / logPoints));
    std::sort (frequencies.begin(), frequencies.end());

    const double pi = std::acos (-1.0);
    for (const double f : frequencies)
    {
        const double w = 2.0 * pi * f / sampleRate;
        cos1.push_back (std::cos (w));
        sin1.push_back (std::sin (w));
        cos2.push_back (std::cos (2.0 * w));
        sin2.push_back (std::sin (2.0 * w));
    }
}

double DenseFrequencyGrid::largestGainDb (const dsp::ShelfCascade<6>& cascade, double* atHz) const
{
    double largestPower = -1.0;
    std::size_t largestAt = 0;
    for (std::size_t p = 0; p < size(); ++p)
    {
        // |b0 + b1 z^-1 + b2 z^-2|^2 / |1 + a1 z^-1 + a2 z^-2|^2 at z = e^(jw), per section.
        double power = 1.0;
        for (int s = 0; s < dsp::ShelfCascade<6>::kMostSections; ++s)
        {
            const auto& c = cascade.section (s);
            const double nr = c.b0 + c.b1 * cos1[p] + c.b2 * cos2[p];
            const double ni = c.b1 * sin1[p] + c.b2 * sin2[p];
            const double dr = 1.0 + c.a1 * cos1[p] + c.a2 * cos2[p];
            const double di = c.a1 * sin1[p] + c.a2 * sin2[p];
            // The floor keeps a zero denominator from dividing by zero.
            power *= (nr * nr + ni * ni) / std::max (dr * dr + di * di, std::numeric_limits<double>::min());
        }
        if (power > largestPower)
        {
            largestPower = power;
            largestAt = p;
        }
    }
    if (atHz != nullptr)
        *atHz = frequencies[largestAt];
    const double gain = static_cast<double> (cascade.overallLinearGain());
    // The cascade's linear gain is squared because the response is held as power.
    return 10.0 * std::log10 (largestPower * gain * gain);
}

} // namespace nimb::report

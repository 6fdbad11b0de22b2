#include "render/SincResampler.h"

#include <cmath>

namespace nimb::render
{
namespace
{
// Zero crossings of the sinc on each side of its centre, and table points per
// crossing. With a Kaiser window of beta 9 that gives about 90 dB of stop-band
// attenuation and a transition band 9 % as wide as the cut-off frequency; the
// table's linear interpolation errs by less than -100 dB.
constexpr int zeroCrossings = 64;
constexpr int pointsPerCrossing = 256;
constexpr double kaiserBeta = 9.0;

// The cut-off as a share of the lower Nyquist frequency, so the transition
// band ends just below it (at 44.1 kHz the pass band reaches 20 kHz).
constexpr double passShare = 0.95;

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64 && term > 1.0e-12 * sum; ++k)
    {
        const double factor = x / (2.0 * k);
        term *= factor * factor;
        sum += term;
    }
    return sum;
}

std::vector<float> makeKernel()
{
    std::vector<float> table (static_cast<std::size_t> (zeroCrossings * pointsPerCrossing + 2), 0.0f);
    const double windowNorm = besselI0 (kaiserBeta);
    for (int i = 0; i <= zeroCrossings * pointsPerCrossing; ++i)
    {
        const double u = static_cast<double> (i) / pointsPerCrossing;
        const double sinc = i == 0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * u) / (juce::MathConstants<double>::pi * u);
        const double edge = u / zeroCrossings;
        const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - edge * edge))) / windowNorm;
        table[static_cast<std::size_t> (i)] = static_cast<float> (sinc * window);
    }
    return table;
}
} // namespace

SincResampler::SincResampler (double from, double to)
    : fromRate (from),
      toRate (to),
      cutoff (passShare * std::min (1.0, to / from)),
      reach (zeroCrossings / cutoff),
      kernel (makeKernel())
{
}

SincResampler::Position SincResampler::positionOf (juce::int64 index) const noexcept
{
    // In extended precision, so the time of a frame billions in stays exact to
    // far below a sample.
    const auto time = static_cast<long double> (index) * static_cast<long double> (fromRate) / static_cast<long double> (toRate);
    const auto frame = static_cast<juce::int64> (std::floor (time));
    return { frame, static_cast<double> (time - static_cast<long double> (frame)) };
}

juce::int64 SincResampler::firstInputFor (juce::int64 index) const noexcept
{
    const auto position = positionOf (index);
    return position.frame + static_cast<juce::int64> (std::floor (position.fraction - reach)) + 1;
}

juce::int64 SincResampler::lastInputFor (juce::int64 index) const noexcept
{
    const auto position = positionOf (index);
    return position.frame + static_cast<juce::int64> (std::ceil (position.fraction + reach)) - 1;
}

float SincResampler::outputAt (juce::int64 index, const float* input, juce::int64 inputStart) const noexcept
{
    const auto position = positionOf (index);
    const auto first = position.frame + static_cast<juce::int64> (std::floor (position.fraction - reach)) + 1;
    const auto last = position.frame + static_cast<juce::int64> (std::ceil (position.fraction + reach)) - 1;

    const double scale = cutoff * pointsPerCrossing;
    constexpr double end = zeroCrossings * pointsPerCrossing;
    const float* sample = input + (first - inputStart);
    double distance = static_cast<double> (position.frame - first) + position.fraction;
    double sum = 0.0;
    for (auto k = first; k <= last; ++k, distance -= 1.0, ++sample)
    {
        const double u = std::abs (distance) * scale;
        if (u >= end)
            continue;
        const auto i = static_cast<std::size_t> (u);
        const double share = u - static_cast<double> (i);
        sum += (kernel[i] + share * (kernel[i + 1] - kernel[i])) * static_cast<double> (*sample);
    }
    return static_cast<float> (sum * cutoff);
}

} // namespace nimb::render

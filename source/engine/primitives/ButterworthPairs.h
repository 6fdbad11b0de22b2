#pragma once

#include <cmath>

namespace nimb::dsp
{
/** One second-order section of a Butterworth high-pass or low-pass, normalised by a0. For both
    kinds b2 equals b0. */
struct ButterworthPair
{
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Pole pair `pair` (0 .. order/2 - 1) of an `order`-th order Butterworth filter at `cutoffHz`,
    by the bilinear transform. The offline decay analyser and the display's live measure filter
    their bands with the same sections, so the two measure the same band. */
inline ButterworthPair butterworthPair (int order, int pair, double cutoffHz, double sampleRate, bool lowPass) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    const auto w0 = 2.0 * pi * cutoffHz / sampleRate;
    const auto cosW = std::cos (w0);
    const auto b0 = lowPass ? 0.5 * (1.0 - cosW) : 0.5 * (1.0 + cosW);
    const auto b1 = lowPass ? 1.0 - cosW : -(1.0 + cosW);
    const auto q = 1.0 / (2.0 * std::cos ((2 * pair + 1) * pi / (2.0 * order)));
    const auto alpha = std::sin (w0) / (2.0 * q);
    const auto a0 = 1.0 + alpha;
    return { b0 / a0, b1 / a0, b0 / a0, -2.0 * cosW / a0, (1.0 - alpha) / a0 };
}
/** A Butterworth section with its state, in double precision (a band hundreds of times narrower
    than its rate needs it), in transposed direct form II. */
struct ButterworthSection
{
    double b0 = 0.0, b1 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    void design (const ButterworthPair& pair) noexcept
    {
        b0 = pair.b0;
        b1 = pair.b1;
        a1 = pair.a1;
        a2 = pair.a2;
        z1 = z2 = 0.0;
    }

    double process (double x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b0 * x - a2 * y; // b2 == b0
        return y;
    }

    void clearState() noexcept { z1 = z2 = 0.0; }
};
} // namespace nimb::dsp

#pragma once

#include <cmath>

namespace nimb::dsp
{

// The second-order low shelf from the audio-EQ cookbook (R. Bristow-Johnson),
// unnormalised, designed in double. The tone control uses it at slope 1
// (Q of one over root two, no overshoot); the loops' decay cascades use a
// steeper Q.
struct ShelfCoefficients
{
    double b0, b1, b2, a0, a1, a2;
};

constexpr double kSlopeOneShelfQ = 0.70710678118654752;

// cosW and sinW of the shelf's frequency in radians per sample.
inline ShelfCoefficients cookbookLowShelf (double cosW, double sinW, double gainDb, double q = kSlopeOneShelfQ) noexcept
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double alpha = sinW / (2.0 * q);
    const double twoRootAAlpha = 2.0 * std::sqrt (a) * alpha;
    return { a * ((a + 1.0) - (a - 1.0) * cosW + twoRootAAlpha),
             2.0 * a * ((a - 1.0) - (a + 1.0) * cosW),
             a * ((a + 1.0) - (a - 1.0) * cosW - twoRootAAlpha),
             (a + 1.0) + (a - 1.0) * cosW + twoRootAAlpha,
             -2.0 * ((a - 1.0) + (a + 1.0) * cosW),
             (a + 1.0) + (a - 1.0) * cosW - twoRootAAlpha };
}

} // namespace nimb::dsp

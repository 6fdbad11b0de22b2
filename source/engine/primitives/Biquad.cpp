/*
 * Designs the coefficients of the Biquad filter for high-pass, low-pass, low-shelf and high-shelf
 * responses. Each setter turns the frequency into the sine and cosine of its angle per sample,
 * computes unnormalised coefficients in double, and hands them to setNormalised, which divides by
 * a0 and stores floats. The filter state z1 and z2 is left untouched, so a new design does not
 * clear it.
 */
#include "engine/primitives/Biquad.h"

#include "engine/primitives/CookbookShelf.h"

#include <cmath>

namespace nimb::dsp
{
namespace
{
constexpr double twoPi = 6.283185307179586;

struct Angle
{
    double sin, cos;
};

Angle angleOf (double frequency, double sampleRate) noexcept
{
    // Radians per sample: 1 kHz at 48 kHz gives w of about 0.1309.
    const double w = twoPi * frequency / sampleRate;
    return { std::sin (w), std::cos (w) };
}
} // namespace

// Designed in double; only the normalised coefficients are stored in float.
void Biquad::setNormalised (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept
{
    // Dividing by na0 makes a0 one, which process relies on since it has no a0 term.
    b0 = static_cast<float> (nb0 / na0);
    b1 = static_cast<float> (nb1 / na0);
    b2 = static_cast<float> (nb2 / na0);
    a1 = static_cast<float> (na1 / na0);
    a2 = static_cast<float> (na2 / na0);
}

void Biquad::setHighPass (double frequency, double sampleRate) noexcept
{
    const auto w = angleOf (frequency, sampleRate);
    // sin over root two equals sin / (2 Q) at Q of one over root two, the Butterworth Q.
    const double alpha = w.sin / std::sqrt (2.0);
    const double onePlusCos = 1.0 + w.cos;
    setNormalised (onePlusCos * 0.5, -onePlusCos, onePlusCos * 0.5, 1.0 + alpha, -2.0 * w.cos, 1.0 - alpha);
}

void Biquad::setLowPass (double frequency, double sampleRate) noexcept
{
    const auto w = angleOf (frequency, sampleRate);
    const double alpha = w.sin / std::sqrt (2.0);
    const double oneMinusCos = 1.0 - w.cos;
    setNormalised (oneMinusCos * 0.5, oneMinusCos, oneMinusCos * 0.5, 1.0 + alpha, -2.0 * w.cos, 1.0 - alpha);
}

void Biquad::setLowShelf (double frequency, double sampleRate, float gainDb) noexcept
{
    const auto w = angleOf (frequency, sampleRate);
    // The low shelf takes the shared design at its default slope-one Q.
    const auto c = cookbookLowShelf (w.cos, w.sin, gainDb);
    setNormalised (c.b0, c.b1, c.b2, c.a0, c.a1, c.a2);
}

void Biquad::setHighShelf (double frequency, double sampleRate, float gainDb) noexcept
{
    const auto w = angleOf (frequency, sampleRate);
    // a is the square root of the linear gain: +6 dB gives about 1.413.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double alpha = w.sin / std::sqrt (2.0);
    const double cw = w.cos;
    const double twoRootAAlpha = 2.0 * std::sqrt (a) * alpha;
    setNormalised (a * ((a + 1.0) + (a - 1.0) * cw + twoRootAAlpha),
                   -2.0 * a * ((a - 1.0) + (a + 1.0) * cw),
                   a * ((a + 1.0) + (a - 1.0) * cw - twoRootAAlpha),
                   (a + 1.0) - (a - 1.0) * cw + twoRootAAlpha,
                   2.0 * ((a - 1.0) - (a + 1.0) * cw),
                   (a + 1.0) - (a - 1.0) * cw - twoRootAAlpha);
}

} // namespace nimb::dsp

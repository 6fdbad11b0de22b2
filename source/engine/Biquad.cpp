/*
 * Turns a frequency, a sample rate and, for the shelves, a gain in dB into biquad coefficients.
 * Each setter forms six raw terms from the angle and hands them to setNormalised. The high- and
 * low-pass use alpha = sin/√2, a Butterworth response.
 */
#include "engine/Biquad.h"

#include <cmath>

namespace nimb::dsp
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// The angle is computed in double precision, its sine and cosine in single.
struct Angle
{
    float sin, cos;
};

Angle angleOf (double frequency, double sampleRate) noexcept
{
    // The ratio is cast to float before std::sin and std::cos, so both run in single precision. At
    // a quarter of the sample rate, w is π/2, its sine is 1 and its cosine is near 0.
    const auto w = static_cast<float> (twoPi * frequency / sampleRate);
    return { std::sin (w), std::cos (w) };
}
} // namespace

void Biquad::setNormalised (float nb0, float nb1, float nb2, float na0, float na1, float na2) noexcept
{
    // Dividing every term by na0 leaves the leading denominator term at 1, so only a1 and a2 are
    // stored.
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}

void Biquad::setHighPass (double frequency, double sampleRate) noexcept
{
    const auto w = angleOf (frequency, sampleRate);
    const float alpha = w.sin / 1.4142135f;
    const float onePlusCos = 1.0f + w.cos;
    // At a quarter of the sample rate, alpha is about 0.7071, so the numerator (0.5, -1, 0.5) is
    // divided by 1.7071, giving b0 ≈ 0.293.
    setNormalised (onePlusCos * 0.5f, -onePlusCos, onePlusCos * 0.5f, 1.0f + alpha, -2.0f * w.cos, 1.0f - alpha);
}

void Biquad::setLowPass (double frequency, double sampleRate) noexcept
{
    const auto w = angleOf (frequency, sampleRate);
    const float alpha = w.sin / 1.4142135f;
    const float oneMinusCos = 1.0f - w.cos;
    setNormalised (oneMinusCos * 0.5f, oneMinusCos, oneMinusCos * 0.5f, 1.0f + alpha, -2.0f * w.cos, 1.0f - alpha);
}

void Biquad::setLowShelf (double frequency, double sampleRate, float gainDb) noexcept
{
    const auto w = angleOf (frequency, sampleRate);
    // a is the square root of the linear gain. At 0 dB, a = 1 and each numerator term equals its
    // denominator term, so the shelf passes the signal unchanged.
    const float a = std::pow (10.0f, gainDb / 40.0f);
    const float alpha = w.sin * 0.70710677f;
    const float cw = w.cos;
    const float twoRootAAlpha = 2.0f * std::sqrt (a) * alpha;
    setNormalised (a * ((a + 1.0f) - (a - 1.0f) * cw + twoRootAAlpha),
                   2.0f * a * ((a - 1.0f) - (a + 1.0f) * cw),
                   a * ((a + 1.0f) - (a - 1.0f) * cw - twoRootAAlpha),
                   (a + 1.0f) + (a - 1.0f) * cw + twoRootAAlpha,
                   -2.0f * ((a - 1.0f) + (a + 1.0f) * cw),
                   (a + 1.0f) + (a - 1.0f) * cw - twoRootAAlpha);
}

void Biquad::setHighShelf (double frequency, double sampleRate, float gainDb) noexcept
{
    const auto w = angleOf (frequency, sampleRate);
    const float a = std::pow (10.0f, gainDb / 40.0f);
    const float alpha = w.sin * 0.70710677f;
    const float cw = w.cos;
    const float twoRootAAlpha = 2.0f * std::sqrt (a) * alpha;
    setNormalised (a * ((a + 1.0f) + (a - 1.0f) * cw + twoRootAAlpha),
                   -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cw),
                   a * ((a + 1.0f) + (a - 1.0f) * cw - twoRootAAlpha),
                   (a + 1.0f) - (a - 1.0f) * cw + twoRootAAlpha,
                   2.0f * ((a - 1.0f) - (a + 1.0f) * cw),
                   (a + 1.0f) - (a - 1.0f) * cw - twoRootAAlpha);
}

} // namespace nimb::dsp

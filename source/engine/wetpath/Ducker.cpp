#include "engine/wetpath/Ducker.h"

#include "engine/primitives/OnePoleGlide.h"

#include <algorithm>
#include <cmath>

namespace nimb::dsp
{
void Ducker::configure (float amountPercent, float attackMs, float releaseMs, double sampleRate) noexcept
{
    attackCoef = onePoleGlide (attackMs * 0.001, sampleRate);
    releaseCoef = onePoleGlide (releaseMs * 0.001, sampleRate);
    depthGlide = onePoleGlide (0.0025, sampleRate);
    targetDepthDb = amountPercent * 0.01f * 24.0f;
    if (! configured)
        depthDb = depthHalfwayDb = targetDepthDb;
    configured = true;
}

float Ducker::reductionDb() const noexcept
{
    // Full depth from an envelope of 0.25 (about -12 dBFS), proportional below.
    return std::min (1.0f, std::max (0.0f, 4.0f * envelope)) * depthDb;
}

float Ducker::process (float dryLeft, float dryRight) noexcept
{
    const float x = std::max (std::abs (dryLeft), std::abs (dryRight));
    envelope += (x - envelope) * (x > envelope ? attackCoef : releaseCoef);
    depthHalfwayDb += (targetDepthDb - depthHalfwayDb) * depthGlide;
    depthDb += (depthHalfwayDb - depthDb) * depthGlide;
    // 10^(-dB / 20) written as an exponential, the cheaper call per sample;
    // under a hundredth of a dB its first-order term is as exact as a float
    // and joins it without a step.
    const float exponent = reductionDb() * -0.115129255f;
    return exponent < -0.00115f ? std::exp (exponent) : 1.0f + exponent;
}

void Ducker::processBlock (const float* dryLeft, const float* dryRight, float* gain, int n) noexcept
{
    if (depthDb <= 0.0f && depthHalfwayDb <= 0.0f && targetDepthDb <= 0.0f)
    {
        // No ducking asked: only the envelope follows, for the meter.
        for (int i = 0; i < n; ++i)
        {
            const float x = std::max (std::abs (dryLeft[i]), std::abs (dryRight[i]));
            envelope += (x - envelope) * (x > envelope ? attackCoef : releaseCoef);
            gain[i] = 1.0f;
        }
        return;
    }

    for (int i = 0; i < n; ++i)
        gain[i] = process (dryLeft[i], dryRight[i]);
    // A one-pole glide in float stalls a hair short of its target.
    if (std::abs (targetDepthDb - depthDb) < 1.0e-4f && std::abs (targetDepthDb - depthHalfwayDb) < 1.0e-4f)
        depthDb = depthHalfwayDb = targetDepthDb;
}

void Ducker::followSilence (int n) noexcept
{
    envelope *= std::pow (1.0f - releaseCoef, static_cast<float> (n));
    // Nothing is ducked while the input is silent; the depth may arrive at once.
    depthDb = depthHalfwayDb = targetDepthDb;
    if (envelope < 1.0e-20f)
        envelope = 0.0f;
}

} // namespace nimb::dsp

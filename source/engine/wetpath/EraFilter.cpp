/*
 * Stores the sample rate that setTarget divides by, opens the filter with a settled coefficient of
 * 1, and turns each cutoff into the target the header's per-sample glide approaches.
 */
#include "engine/wetpath/EraFilter.h"

#include "engine/primitives/OnePoleGlide.h"

#include <cmath>

namespace nimb::dsp
{

void EraFilter::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    // About 20 ms to move between two eras.
    glide = onePoleGlide (0.005, sampleRate);
    c = target = 1.0f;
    clearState();
}

void EraFilter::setTarget (double cutoffHz) noexcept
{
    // One-pole coefficient 1 - exp(-2πf/fs): 1 kHz at 48 kHz gives about 0.123; a cutoff of zero
    // or less gives 1, which passes the signal unchanged.
    target = cutoffHz > 0.0 ? static_cast<float> (1.0 - std::exp (-6.283185307179586 * cutoffHz / rate)) : 1.0f;
}

} // namespace nimb::dsp

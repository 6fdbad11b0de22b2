/*
 * Sets the low-pass coefficient to 1 − exp(−2π·frequency/sampleRate), so 0 Hz gives 0.
 */
#include "engine/EraFilter.h"

#include <cmath>

namespace nimb::dsp
{

void EraFilter::setCutoff (double frequency, double sampleRate) noexcept
{
    c = static_cast<float> (1.0 - std::exp (-6.283185307179586 * frequency / sampleRate));
}

} // namespace nimb::dsp

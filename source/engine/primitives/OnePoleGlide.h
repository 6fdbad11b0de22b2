#pragma once

#include <cmath>

namespace nimb::dsp
{

// The share of the remaining distance a one-pole glide moves per sample so
// that it covers 1 - 1/e of a change in `seconds`: the same time at every
// rate, where a fixed share per sample would run four times faster at 192 kHz
// than at 48 kHz.
inline float onePoleGlide (double seconds, double sampleRate) noexcept
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}

} // namespace nimb::dsp

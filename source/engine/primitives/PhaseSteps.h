#pragma once

#include <cmath>

namespace nimb::dsp
{

// Where a phase in turns stands after `steps` steps of `increment` (of either
// sign), wrapped into [0, 1): what as many per-sample steps of an oscillator
// give, at the cost of one. In double precision, so a long silence lands
// where the steps would.
inline float phaseAfterSteps (float phase, float increment, int steps) noexcept
{
    const double p = static_cast<double> (phase) + static_cast<double> (steps) * static_cast<double> (increment);
    const auto wrapped = static_cast<float> (p - std::floor (p));
    return wrapped < 1.0f ? wrapped : 0.0f;
}

} // namespace nimb::dsp

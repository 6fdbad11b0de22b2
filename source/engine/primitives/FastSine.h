#pragma once

#include "engine/primitives/Lanes8.h"
#include "engine/primitives/VectorClones.h"

#include <algorithm>
#include <cmath>

namespace nimb::dsp
{

// sin (2 pi folded turns) for a fold in [0, 1/4], as an odd polynomial
// (error below 1e-7).
template <typename Sample>
NIMB_INLINE_IN_CLONES Sample quarterTurnSine (Sample folded) noexcept
{
    const Sample u = 6.2831853f * folded;
    const Sample u2 = u * u;
    return u * (1.0f + u2 * (-1.0f / 6.0f + u2 * (1.0f / 120.0f + u2 * (-1.0f / 5040.0f + u2 * (1.0f / 362880.0f + u2 * (-1.0f / 39916800.0f))))));
}

// sin (2 pi p) for p in [0, 1), folded to a quarter turn: cheap enough for
// per-sample oscillators and free of branches.
inline float sineOfTurns (float p) noexcept
{
    const float x = p - 0.5f; // sin (2 pi p) = -sin (2 pi x)
    const float a = std::abs (x);
    return std::copysign (quarterTurnSine (std::min (a, 0.5f - a)), -x);
}

// The same for eight oscillators at once.
NIMB_INLINE_IN_CLONES lanes::F8 sineOfTurns (lanes::F8 p) noexcept
{
    const lanes::F8 x = p - 0.5f;
    const lanes::F8 a = lanes::absOf (x);
    const lanes::F8 s = quarterTurnSine (lanes::minOf (a, 0.5f - a));
    return x > 0.0f ? -s : s;
}

// cos (2 pi p) for eight p in [0, 1).
NIMB_INLINE_IN_CLONES lanes::F8 cosineOfTurns (lanes::F8 p) noexcept
{
    const lanes::F8 q = p + 0.25f; // cos (2 pi p) = sin (2 pi (p + 1/4))
    return sineOfTurns (q >= 1.0f ? q - 1.0f : q);
}

} // namespace nimb::dsp


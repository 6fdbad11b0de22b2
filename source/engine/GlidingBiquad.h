#pragma once

#include "engine/Biquad.h"

#include <cmath>

namespace nimb::dsp
{

// A biquad whose coefficients glide per sample towards the block's design
// (5 ms), so moving a filter's setting never steps the signal. Each step
// mixes the current and the target coefficients, and the denominators of
// stable biquads form a convex set, so every filter on the way is stable
// too. Switching a filter off glides it to pass-through instead of clearing
// its state.
class GlidingBiquad
{
public:
    void prepare (double sampleRate) noexcept
    {
        glide = static_cast<float> (1.0 - std::exp (-1.0 / (0.005 * sampleRate)));
        filter = target = Biquad {};
        settled = true;
    }

    // The design to glide to; its state is ignored.
    void setTarget (const Biquad& design) noexcept
    {
        if (design.b0 == target.b0 && design.b1 == target.b1 && design.b2 == target.b2 && design.a1 == target.a1
            && design.a2 == target.a2)
            return;
        target.b0 = design.b0;
        target.b1 = design.b1;
        target.b2 = design.b2;
        target.a1 = design.a1;
        target.a2 = design.a2;
        settled = false;
    }

    // Takes the target at once: for a start from silence.
    void jumpToTarget() noexcept
    {
        copyCoefficients (target, filter);
        settled = true;
    }

    void clearState() noexcept { filter.clearState(); }

    void processBlock (float* x, int n) noexcept
    {
        if (settled)
        {
            filter.processBlock (x, n);
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            filter.b0 += (target.b0 - filter.b0) * glide;
            filter.b1 += (target.b1 - filter.b1) * glide;
            filter.b2 += (target.b2 - filter.b2) * glide;
            filter.a1 += (target.a1 - filter.a1) * glide;
            filter.a2 += (target.a2 - filter.a2) * glide;
            x[i] = filter.process (x[i]);
        }
        // A one-pole glide in float stalls a hair short of its target.
        if (isNear (filter.b0, target.b0) && isNear (filter.b1, target.b1) && isNear (filter.b2, target.b2)
            && isNear (filter.a1, target.a1) && isNear (filter.a2, target.a2))
            jumpToTarget();
    }

    const Biquad& current() const noexcept { return filter; }

private:
    static bool isNear (float a, float b) noexcept { return std::abs (a - b) < 1.0e-6f; }

    static void copyCoefficients (const Biquad& from, Biquad& to) noexcept
    {
        to.b0 = from.b0;
        to.b1 = from.b1;
        to.b2 = from.b2;
        to.a1 = from.a1;
        to.a2 = from.a2;
    }

    Biquad filter, target;
    float glide = 1.0f;
    bool settled = true;
};

} // namespace nimb::dsp

#pragma once

#include "engine/primitives/Biquad.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace nimb::dsp
{

// A biquad whose coefficients move per sample from one block's design to the
// next (in 5 ms), so moving a filter's setting never steps the signal.
// Every filter on the way is a mixture of two stable designs with one common
// weight, and the denominators of stable biquads form a convex set, so each
// is stable too. The mixture is taken in double and rounded once: a low cut
// at 192 kHz has its poles so close to z = 1 that coefficients gliding one
// by one in float stall a few ulps apart and leave the stable set. Switching
// a filter off glides it to pass-through instead of clearing its state.
//
// It runs in direct form I, whose memory is the last inputs and outputs
// themselves and so means the same whatever the coefficients.
class GlidingBiquad
{
public:
    void prepare (double sampleRate) noexcept
    {
        progressStep = 1.0 / std::max (1.0, 0.005 * sampleRate);
        filter = from = to = Biquad {};
        progress = 1.0;
        restingPassThrough = true;
        clearState();
    }

    // The design to glide to; its state is ignored.
    void setTarget (const Biquad& design) noexcept
    {
        if (sameCoefficients (design, to))
            return;
        from = filter;
        copyCoefficients (design, to);
        progress = 0.0;
    }

    // Takes the target at once: for a start from silence.
    void jumpToTarget() noexcept
    {
        copyCoefficients (to, filter);
        progress = 1.0;
        restingPassThrough = isPassThrough (filter);
    }

    void clearState() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    void processBlock (float* x, int n) noexcept
    {
        if (n <= 0)
            return;
        if (progress >= 1.0)
        {
            if (restingPassThrough)
            {
                rememberPassedThrough (x, n);
                return;
            }
            for (int i = 0; i < n; ++i)
                x[i] = step (x[i]);
            flushTinyMemory();
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            progress = std::min (1.0, progress + progressStep);
            mix (progress);
            x[i] = step (x[i]);
        }
        flushTinyMemory();
        if (progress >= 1.0)
            jumpToTarget();
    }

    const Biquad& current() const noexcept { return filter; }

private:
    void mix (double p) noexcept
    {
        const auto between = [p] (float a, float b) { return static_cast<float> (a + (static_cast<double> (b) - a) * p); };
        filter.b0 = between (from.b0, to.b0);
        filter.b1 = between (from.b1, to.b1);
        filter.b2 = between (from.b2, to.b2);
        filter.a1 = between (from.a1, to.a1);
        filter.a2 = between (from.a2, to.a2);
    }

    float step (float in) noexcept
    {
        const float out = filter.b0 * in + filter.b1 * x1 + filter.b2 * x2 - filter.a1 * y1 - filter.a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        return out;
    }

    // A pass-through at rest leaves every sample as it is (most filters sit
    // there at their defaults); only its memory follows the signal, so a
    // later glide away from it starts from the real last inputs and outputs
    // rather than from zeros.
    void rememberPassedThrough (const float* x, int n) noexcept
    {
        if (n >= 2)
        {
            x2 = y2 = x[n - 2];
            x1 = y1 = x[n - 1];
        }
        else
        {
            x2 = x1;
            y2 = y1;
            x1 = y1 = x[0];
        }
    }

    // A pass-through that has gone quiet must be able to rest again.
    void flushTinyMemory() noexcept
    {
        for (float* v : { &x1, &x2, &y1, &y2 })
            if (std::abs (*v) < 1.0e-20f)
                *v = 0.0f;
    }

    static bool isPassThrough (const Biquad& f) noexcept
    {
        return f.b0 == 1.0f && f.b1 == 0.0f && f.b2 == 0.0f && f.a1 == 0.0f && f.a2 == 0.0f;
    }

    static bool sameCoefficients (const Biquad& a, const Biquad& b) noexcept
    {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    }

    static void copyCoefficients (const Biquad& source, Biquad& destination) noexcept
    {
        destination.b0 = source.b0;
        destination.b1 = source.b1;
        destination.b2 = source.b2;
        destination.a1 = source.a1;
        destination.a2 = source.a2;
    }

    Biquad filter, from, to; // coefficients only
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    double progress = 1.0, progressStep = 1.0;
    bool restingPassThrough = true;
};

} // namespace nimb::dsp

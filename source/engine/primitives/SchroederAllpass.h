#pragma once

#include "engine/primitives/DelayLine.h"
#include "engine/primitives/OddLength.h"

#include <algorithm>
#include <cmath>

namespace nimb::dsp
{

// Runs a Schroeder allpass of `length` and coefficient g, kept on `line`,
// over n samples from in to out (which may be the same buffer); keep (w)
// gives what is written for the line's new sample w. The line's output for
// the next length + 1 samples is already written, so runs that long need no
// sample-by-sample recursion and vectorise.
template <typename Keep>
NIMB_INLINE_IN_CLONES void runSchroederAllpassInStretches (DelayLine& line, int length, float g, const float* in, float* out, int n,
                                     Keep&& keep) noexcept
{
    constexpr int kRun = 64;
    for (int done = 0; done < n;)
    {
        const int count = std::min ({ n - done, length + 1, kRun });
        float v[kRun], w[kRun];
        line.readRun (length, v, count);
        for (int i = 0; i < count; ++i)
        {
            w[i] = keep (in[done + i] + g * v[i]);
            out[done + i] = v[i] - g * w[i];
        }
        line.writeRun (w, count);
        done += count;
    }
}

// Blocks shorter than this go sample by sample: copying runs in and out
// would cost more than it saves.
constexpr int kShortestSchroederRun = 16;

// The same for any block: tiny blocks go sample by sample, inlined so a
// one-sample block pays no call per stage.
template <typename Keep>
NIMB_INLINE_IN_CLONES void runSchroederAllpass (DelayLine& line, int length, float g, const float* in, float* out, int n,
                                                Keep&& keep) noexcept
{
    if (n >= kShortestSchroederRun)
    {
        runSchroederAllpassInStretches (line, length, g, in, out, n, keep);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float v = line.read (length);
        const float w = keep (in[i] + g * v);
        line.write (w);
        out[i] = v - g * w;
    }
}

// Schroeder allpass on a delay line of integer length: flat magnitude, smeared phase.
class SchroederAllpass
{
public:
    // Length in samples from a time, made odd and at least 3 so short lines stay
    // inharmonic; the buffer keeps a margin for interpolated reads.
    void prepare (double seconds, double sampleRate)
    {
        length = oddLength (seconds * sampleRate);
        if (length < 4)
            length = 3;
        line.prepare (length + 12);
    }

    void clear() noexcept { line.clear(); }
    // Takes effect at once.
    void setCoefficient (float g) noexcept { coefficient = target = g; }
    // Reached by a per-sample glide of the given coefficient (1 - exp (-1 / steps)).
    void glideCoefficientTo (float g, float glide) noexcept
    {
        target = g;
        glideRate = glide;
    }
    int getLength() const noexcept { return length; }

    float process (float x) noexcept
    {
        const float v = line.read (length);
        coefficient += (target - coefficient) * glideRate;
        const float w = x + coefficient * v;
        line.write (w);
        return v - coefficient * w;
    }

    // n samples from in to out (which may be the same buffer).
    NIMB_INLINE_IN_CLONES void processBlock (const float* in, float* out, int n) noexcept
    {
        if (coefficient != target)
        {
            for (int i = 0; i < n; ++i)
                out[i] = process (in[i]);
            // A one-pole glide in float stalls a hair short of its target.
            if (std::abs (target - coefficient) < 1.0e-6f)
                coefficient = target;
            return;
        }

        runSchroederAllpass (line, length, coefficient, in, out, n, [] (float w) { return w; });
    }

private:
    DelayLine line;
    int length = 3;
    float coefficient = 0.0f, target = 0.0f, glideRate = 1.0f;
};

} // namespace nimb::dsp

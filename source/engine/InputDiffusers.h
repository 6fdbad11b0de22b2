#pragma once

#include "engine/SchroederAllpass.h"

namespace nimb::dsp
{

// Two allpasses in series per channel in front of the feedback tanks, so the
// tanks start from an already dense input.
class InputDiffusers
{
public:
    void prepare (double sampleRate);
    void clear() noexcept;

    // diffusion in percent, 0 to 100.
    void setDiffusion (float diffusionPercent) noexcept;

    void process (float& left, float& right) noexcept
    {
        left = left2.process (left1.process (left));
        right = right2.process (right1.process (right));
    }

    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
    {
        left1.processBlock (inL, outL, n);
        left2.processBlock (outL, outL, n);
        right1.processBlock (inR, outR, n);
        right2.processBlock (outR, outR, n);
    }

private:
    SchroederAllpass left1, left2, right1, right2;
    float glide = 1.0f;
    bool coefficientsSet = false;
};

} // namespace nimb::dsp

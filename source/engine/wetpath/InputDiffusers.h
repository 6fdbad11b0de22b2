#pragma once

#include "engine/primitives/SchroederAllpass.h"

#include <array>

namespace nimb::dsp
{

// Six allpasses in series per channel in front of the feedback tanks, so the
// tanks start from an already dense input. The network's lines carry only two
// differently diffused copies of the input, so each line's first pass sounds
// as dense as these stages make it: with two stages the tail stayed a train of
// separate echoes for a third of a second in the larger spaces. Short stages
// first build the density within milliseconds; the longest stays under 9 ms,
// so the attack is not smeared.
class InputDiffusers
{
public:
    static constexpr int kStages = 6;

    void prepare (double sampleRate);
    void clear() noexcept;

    // diffusion in percent, 0 to 100.
    void setDiffusion (float diffusionPercent) noexcept;

    void process (float& left, float& right) noexcept
    {
        for (auto& stage : leftStages)
            left = stage.process (left);
        for (auto& stage : rightStages)
            right = stage.process (right);
    }

    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
    {
        // Blocks that run in stretches take the vector clones; tiny ones
        // would pay more for the dispatch than the clones save them.
        if (n < kShortestSchroederRun)
            runStages (inL, inR, outL, outR, n);
        else
            runStagesInClones (inL, inR, outL, outR, n);
    }

private:
    NIMB_INLINE_IN_CLONES void runStages (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
    {
        leftStages[0].processBlock (inL, outL, n);
        rightStages[0].processBlock (inR, outR, n);
        for (int s = 1; s < kStages; ++s)
        {
            leftStages[(std::size_t) s].processBlock (outL, outL, n);
            rightStages[(std::size_t) s].processBlock (outR, outR, n);
        }
    }
    void runStagesInClones (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    std::array<SchroederAllpass, kStages> leftStages, rightStages;
    float glide = 1.0f;
    bool coefficientsSet = false;
};

} // namespace nimb::dsp

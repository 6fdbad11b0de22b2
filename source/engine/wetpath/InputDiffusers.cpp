#include "engine/wetpath/InputDiffusers.h"

#include "engine/primitives/OnePoleGlide.h"

#include <cmath>

namespace nimb::dsp
{

namespace
{
// Seconds per stage. The two channels' lengths differ so their diffused
// copies are unrelated.
constexpr std::array<double, InputDiffusers::kStages> kLeftSeconds { 0.0007, 0.0013, 0.0023, 0.0037, 0.0051, 0.0079 };
constexpr std::array<double, InputDiffusers::kStages> kRightSeconds { 0.0009, 0.0017, 0.0029, 0.0043, 0.0061, 0.0089 };
} // namespace

void InputDiffusers::prepare (double sampleRate)
{
    glide = onePoleGlide (0.005, sampleRate);
    coefficientsSet = false;
    for (std::size_t s = 0; s < kStages; ++s)
    {
        leftStages[s].prepare (kLeftSeconds[s], sampleRate);
        rightStages[s].prepare (kRightSeconds[s], sampleRate);
    }
}

void InputDiffusers::clear() noexcept
{
    for (auto* stages : { &leftStages, &rightStages })
        for (auto& stage : *stages)
            stage.clear();
}

void InputDiffusers::setDiffusion (float diffusionPercent) noexcept
{
    // Alternating signs keep the chain from colouring the input.
    // After the first block the coefficients glide, so DIFFUSION never steps the signal.
    const float d = diffusionPercent * 0.72f * 0.01f;
    const float rate = coefficientsSet ? glide : 1.0f;
    for (std::size_t s = 0; s < kStages; ++s)
    {
        const float g = s % 2 == 0 ? d : -d;
        leftStages[s].glideCoefficientTo (g, rate);
        rightStages[s].glideCoefficientTo (g, rate);
    }
    coefficientsSet = true;
}

NIMB_VECTOR_CLONES
void InputDiffusers::runStagesInClones (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    runStages (inL, inR, outL, outR, n);
}

} // namespace nimb::dsp

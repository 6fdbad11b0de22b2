#include "engine/InputDiffusers.h"

#include <cmath>

namespace nimb::dsp
{

void InputDiffusers::prepare (double sampleRate)
{
    glide = static_cast<float> (1.0 - std::exp (-1.0 / (0.005 * sampleRate)));
    coefficientsSet = false;
    left1.prepare (0.0051, sampleRate);
    left2.prepare (0.0079, sampleRate);
    right1.prepare (0.0061, sampleRate);
    right2.prepare (0.0089, sampleRate);
}

void InputDiffusers::clear() noexcept
{
    for (auto* allpass : { &left1, &left2, &right1, &right2 })
        allpass->clear();
}

void InputDiffusers::setDiffusion (float diffusionPercent) noexcept
{
    // Opposite signs in the two stages keep the pair from colouring the input.
    // After the first block the coefficients glide, so DIFFUSION never steps the signal.
    const float d = diffusionPercent * 0.72f * 0.01f;
    const float rate = coefficientsSet ? glide : 1.0f;
    left1.glideCoefficientTo (d, rate);
    left2.glideCoefficientTo (-d, rate);
    right1.glideCoefficientTo (d, rate);
    right2.glideCoefficientTo (-d, rate);
    coefficientsSet = true;
}

} // namespace nimb::dsp

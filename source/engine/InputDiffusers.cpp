#include "engine/InputDiffusers.h"

namespace nimb::dsp
{

void InputDiffusers::prepare (double sampleRate)
{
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
    const float d = diffusionPercent * 0.72f * 0.01f;
    left1.setCoefficient (d);
    left2.setCoefficient (-d);
    right1.setCoefficient (d);
    right2.setCoefficient (-d);
}

} // namespace nimb::dsp

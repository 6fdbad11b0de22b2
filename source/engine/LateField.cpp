#include "engine/LateField.h"

#include <algorithm>

namespace nimb::dsp
{

float LateField::Voice::advance (float increment) noexcept
{
    level = target > level ? std::min (target, level + increment) : std::max (target, level - increment);
    return level;
}

void LateField::prepare (double sampleRate)
{
    for (auto& voice : tanks)
    {
        voice.tank.prepare (sampleRate);
        voice.tank.setSpace (0);
    }

    // A full swing of any level takes 120 ms.
    levelIncrement = static_cast<float> (1.0 / std::max (1.0, 0.12 * sampleRate));
    resetBookkeeping();
}

void LateField::resetBookkeeping() noexcept
{
    tanks[0].space = tanks[1].space = 0;
    activeTank = 0;
    tanks[0].level = tanks[0].target = 1.0f;
    tanks[1].level = tanks[1].target = 0.0f;
    plate.level = plate.target = 0.0f;
    nonlin.level = nonlin.target = 0.0f;
    currentSpace = 0;
    pendingSpace = -1;
}

void LateField::clearTanks() noexcept
{
    tanks[0].tank.clear();
    tanks[1].tank.clear();
}

void LateField::loadTank (int tank, int space) noexcept
{
    tanks[tank].tank.setSpace (space);
    tanks[tank].space = space;
    activeTank = tank;
    tanks[tank].target = 1.0f;
    tanks[1 - tank].target = 0.0f;
    pendingSpace = -1;
}

void LateField::switchTo (int space) noexcept
{
    plate.target = space == plateSpace ? 1.0f : 0.0f;
    nonlin.target = space == nonlinSpace ? 1.0f : 0.0f;
    pendingSpace = -1;

    if (space == plateSpace || space == nonlinSpace)
    {
        tanks[0].target = tanks[1].target = 0.0f;
        return;
    }

    // A tank still fading with this very tuning simply fades back in, tail and all.
    for (int t = 0; t < 2; ++t)
    {
        if (tanks[t].space == space && tanks[t].level >= silentLevel)
        {
            activeTank = t;
            tanks[t].target = 1.0f;
            tanks[1 - t].target = 0.0f;
            return;
        }
    }

    // Otherwise load the tank that is not the active one, so the old tail fades
    // out on its own tuning; when nothing sounds at all, tank A is reused.
    const bool nothingSounds = tanks[0].level < silentLevel && tanks[1].level < silentLevel;
    const int load = nothingSounds ? 0 : 1 - activeTank;
    if (tanks[load].level < silentLevel)
    {
        loadTank (load, space);
        return;
    }

    // Retuning a tank that is still audible would cut its tail off mid-sample.
    // Both fade out instead, and the new space starts once that tank is silent.
    tanks[0].target = tanks[1].target = 0.0f;
    pendingSpace = space;
}

void LateField::loadPendingTankOnceSilent() noexcept
{
    const int load = 1 - activeTank;
    if (pendingSpace >= 0 && tanks[load].level < silentLevel)
        loadTank (load, pendingSpace);
}

void LateField::setupBlock (int space, const FdnTank::Control& control) noexcept
{
    if (space != currentSpace)
    {
        switchTo (space);
        currentSpace = space;
    }
    loadPendingTankOnceSilent();

    for (auto& voice : tanks)
        if (voice.needsUpdate())
            voice.tank.update (control);
}

LateField::Pair LateField::process (float diffusedL, float diffusedR, float, float, float) noexcept
{
    Pair late;
    for (auto& voice : tanks)
    {
        if (voice.isIdle())
            continue;

        const float level = voice.advance (levelIncrement);
        float outL = 0.0f, outR = 0.0f;
        voice.tank.processSample (diffusedL * level, diffusedR * level, outL, outR);
        late.left += level * outL;
        late.right += level * outR;
    }

    // The plate and the multitap only keep their levels moving until their
    // engines join; both then take the filtered pair and the input gain.
    for (auto* voice : { &plate, &nonlin })
        if (! voice->isIdle())
            voice->advance (levelIncrement);

    return late;
}

} // namespace nimb::dsp

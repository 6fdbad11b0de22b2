#include "engine/LateField.h"

#include "engine/primitives/VectorClones.h"

#include <algorithm>
#include <cmath>

namespace nimb::dsp
{
namespace
{
// About -140 dBFS: below any converter's noise, far above denormals.
constexpr float kInaudible = 1.0e-7f;
} // namespace

void LateField::Voice::advanceBy (float increment, int steps) noexcept
{
    const float span = increment * static_cast<float> (steps);
    level = target > level ? std::min (target, level + span) : std::max (target, level - span);
}

void LateField::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto& voice : tanks)
    {
        voice.tank.prepare (sampleRate, samplesPerBlock);
        voice.tank.setSpace (0);
    }
    plate.engine.prepare (sampleRate);
    nonlin.engine.prepare (sampleRate);

    // A full swing of any level takes 120 ms.
    levelIncrement = static_cast<float> (1.0 / std::max (1.0, 0.12 * sampleRate));
    // A second of quiet covers the longest loop of any tuning several times
    // over; the multitap must also let its longest window play out.
    sleepAfterSamples = static_cast<int> (sampleRate);
    nonlinSleepAfterSamples = static_cast<int> (std::ceil ((NonlinEngine::kLongestWindowSeconds + 0.1) * sampleRate));
    resetBookkeeping();
}

void LateField::resetBookkeeping() noexcept
{
    tanks[0].space = tanks[1].space = 0;
    for (auto& voice : tanks)
        voice.wake();
    plate.wake();
    nonlin.wake();
    activeTank = 0;
    tanks[0].level = tanks[0].target = 1.0f;
    tanks[1].level = tanks[1].target = 0.0f;
    plate.level = plate.target = 0.0f;
    nonlin.level = nonlin.target = 0.0f;
    currentSpace = 0;
    pendingSpace = -1;
    untouchedSinceClear = true;
}

void LateField::clearTanks() noexcept
{
    for (auto& voice : tanks)
    {
        voice.tank.clear();
        voice.quietSamples = 0;
    }
    plate.engine.clear();
    plate.quietSamples = 0;
    nonlin.engine.clear();
    nonlin.quietSamples = 0;
    // The next setupBlock() ends any crossfade: nothing is left to fade.
    untouchedSinceClear = true;
}

void LateField::settleLevels() noexcept
{
    // Nothing sounds in the fields, so the crossfade can end at once.
    if (pendingSpace >= 0)
        loadTank (1 - activeTank, pendingSpace);
    for (Voice* voice : { static_cast<Voice*> (&tanks[0]), static_cast<Voice*> (&tanks[1]),
                          static_cast<Voice*> (&plate), static_cast<Voice*> (&nonlin) })
        voice->level = voice->target;
}

void LateField::loadTank (int tank, int space) noexcept
{
    tanks[tank].tank.setSpace (space);
    tanks[tank].wake();
    tanks[tank].space = space;
    activeTank = tank;
    tanks[tank].target = 1.0f;
    tanks[1 - tank].target = 0.0f;
    pendingSpace = -1;
}

void LateField::switchTo (int space) noexcept
{
    // A field that has fully faded out starts from silence when it returns.
    if (space == plateSpace && plate.level < silentLevel)
        plate.engine.clear();
    if (space == nonlinSpace && nonlin.level < silentLevel)
        nonlin.engine.clear();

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

void LateField::setupBlock (int space, const TankControl& control, float decaySeconds, bool wetPathAtRest) noexcept
{
    // With nothing in the fields and no input coming, a switch has no tail to
    // fade out and no reason to fade the new field in: a space chosen in
    // silence is there in full for the first note, however it was chosen.
    // While input comes, a field that starts still fades in, so its input
    // does not step.
    const bool nothingSounds = untouchedSinceClear || (wetPathAtRest && isSilent());
    if (space != currentSpace)
    {
        switchTo (space);
        currentSpace = space;
    }
    loadPendingTankOnceSilent();
    if (nothingSounds)
        settleLevels();

    lastControl = control;
    lastDecaySeconds = decaySeconds;
    for (auto& voice : tanks)
        if (voice.needsUpdate() && ! voice.asleep)
            voice.tank.update (control);
    if (plate.needsUpdate() && ! plate.asleep)
        plate.engine.update (control);
    if (nonlin.needsUpdate() && ! nonlin.asleep)
        nonlin.engine.update (decaySeconds, control.size, control.bloom, control.diffusion);
}

bool LateField::blockIsSilent (const BlockInput& in, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float diffused = std::max (std::abs (in.diffusedL[i]), std::abs (in.diffusedR[i]));
        const float filtered = std::max (std::abs (in.filteredL[i]), std::abs (in.filteredR[i]));
        peak = std::max (peak, std::max (diffused, filtered) * in.inputGain[i]);
    }
    return peak == 0.0f;
}

NIMB_VECTOR_CLONES
LateField::Activity LateField::runTank (TankVoice& voice, const BlockInput& in, float* outL, float* outR, int n,
                                        float increment) noexcept
{
    Activity activity;
    FdnTank& tank = voice.tank;
    for (int i = 0; i < n; ++i)
    {
        const float level = voice.advance (increment);
        const float gain = in.inputGain[i] * level;
        const float inL = in.diffusedL[i] * gain;
        const float inR = in.diffusedR[i] * gain;
        float l = 0.0f, r = 0.0f;
        tank.processSample (inL, inR, l, r);
        outL[i] += level * l;
        outR[i] += level * r;
        activity.inputPeak = std::max (activity.inputPeak, std::max (std::abs (inL), std::abs (inR)));
        activity.outputPeak = std::max (activity.outputPeak, std::max (std::abs (l), std::abs (r)));
    }
    return activity;
}

NIMB_VECTOR_CLONES
LateField::Activity LateField::runPlate (PlateVoice& voice, const BlockInput& in, float* outL, float* outR, int n,
                                         float increment) noexcept
{
    Activity activity;
    for (int i = 0; i < n; ++i)
    {
        const float level = voice.advance (increment);
        const float x = (in.filteredL[i] + in.filteredR[i]) * 0.5f * in.inputGain[i] * level;
        float l = 0.0f, r = 0.0f;
        voice.engine.processSample (x, l, r);
        outL[i] += level * l;
        outR[i] += level * r;
        activity.inputPeak = std::max (activity.inputPeak, std::abs (x));
        activity.outputPeak = std::max (activity.outputPeak, std::max (std::abs (l), std::abs (r)));
    }
    return activity;
}

LateField::Activity LateField::runNonlin (NonlinVoice& voice, const BlockInput& in, float* outL, float* outR, int n,
                                          float increment) noexcept
{
    // The multitap runs its taps as a block filter, so its input and output
    // pass through block buffers around it.
    Activity activity;
    for (int done = 0; done < n; done += MultiTapLine::kMaxBlock)
    {
        const int count = std::min (MultiTapLine::kMaxBlock, n - done);
        float level[MultiTapLine::kMaxBlock], inL[MultiTapLine::kMaxBlock], inR[MultiTapLine::kMaxBlock];
        float l[MultiTapLine::kMaxBlock], r[MultiTapLine::kMaxBlock];
        for (int i = 0; i < count; ++i)
        {
            level[i] = voice.advance (increment);
            const float gain = in.inputGain[done + i] * level[i];
            inL[i] = in.filteredL[done + i] * gain;
            inR[i] = in.filteredR[done + i] * gain;
            activity.inputPeak = std::max (activity.inputPeak, std::max (std::abs (inL[i]), std::abs (inR[i])));
        }

        voice.engine.processBlock (inL, inR, l, r, count);

        for (int i = 0; i < count; ++i)
        {
            outL[done + i] += level[i] * l[i];
            outR[done + i] += level[i] * r[i];
            activity.outputPeak = std::max (activity.outputPeak, std::max (std::abs (l[i]), std::abs (r[i])));
        }
    }
    return activity;
}

template <typename FieldVoice, typename Run, typename Clear>
void LateField::runField (FieldVoice& voice, const BlockInput& in, float* outL, float* outR, int n, int sleepAfter,
                          Run&& run, Clear&& clear) noexcept
{
    if (voice.isIdle())
        return;

    if (voice.asleep)
    {
        if (blockIsSilent (in, n))
        {
            voice.advanceClocks (n);
            voice.advanceBy (levelIncrement, n);
            return;
        }
        voice.wake();
    }

    const Activity activity = run (voice, in, outL, outR, n, levelIncrement);
    if (activity.inputPeak > 0.0f || activity.outputPeak >= kInaudible)
    {
        voice.quietSamples = 0;
        return;
    }

    voice.quietSamples += n;
    if (voice.quietSamples >= sleepAfter)
    {
        clear (voice);
        voice.asleep = true;
        voice.quietSamples = 0;
    }
}

void LateField::processBlock (const BlockInput& in, float* outL, float* outR, int n) noexcept
{
    // Silence leaves cleared fields as empty as it found them.
    if (untouchedSinceClear && ! blockIsSilent (in, n))
        untouchedSinceClear = false;
    std::fill (outL, outL + n, 0.0f);
    std::fill (outR, outR + n, 0.0f);

    for (auto& voice : tanks)
    {
        // A waking tank first catches up with the block's controls it skipped.
        if (voice.asleep && ! voice.isIdle() && ! blockIsSilent (in, n))
            voice.tank.update (lastControl);
        runField (voice, in, outL, outR, n, sleepAfterSamples, runTank, [] (TankVoice& v) { v.tank.clear(); });
    }

    if (plate.asleep && ! plate.isIdle() && ! blockIsSilent (in, n))
        plate.engine.update (lastControl);
    runField (plate, in, outL, outR, n, sleepAfterSamples, runPlate, [] (PlateVoice& v) { v.engine.clear(); });

    if (nonlin.asleep && ! nonlin.isIdle() && ! blockIsSilent (in, n))
        nonlin.engine.update (lastDecaySeconds, lastControl.size, lastControl.bloom, lastControl.diffusion);
    runField (nonlin, in, outL, outR, n, nonlinSleepAfterSamples, runNonlin,
              [] (NonlinVoice& v) { v.engine.clear(); });
}

bool LateField::isSilent() const noexcept
{
    for (const auto& voice : tanks)
        if (! voice.isQuiet())
            return false;
    return plate.isQuiet() && nonlin.isQuiet();
}

void LateField::skipSilentBlock (int n) noexcept
{
    // As processBlock() would: an idle field stands still, a sleeping one keeps time.
    const auto skip = [this, n] (auto& voice) {
        if (! voice.isIdle())
            voice.advanceClocks (n);
        voice.advanceBy (levelIncrement, n);
    };
    for (auto& voice : tanks)
        skip (voice);
    skip (plate);
    skip (nonlin);
}

} // namespace nimb::dsp

#include "engine/NimbEngine.h"

#include "engine/primitives/DenormalGuard.h"
#include "engine/primitives/Lanes8.h"
#include "engine/primitives/OnePoleGlide.h"
#include "engine/spaces/SpaceIndex.h"

#include <algorithm>
#include <cmath>

namespace nimb::dsp
{
namespace
{
constexpr float monoFoldGain = 0.70710677f;
constexpr float halfPi = 1.5707964f;

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// Adds a stereo run's peak and mean-square energy to a meter's, sample by
// sample from `from` on.
NIMB_INLINE_IN_CLONES void addStereoLevelsFrom (int from, const float* left, const float* right, int n, float& peak,
                                                double& sum) noexcept
{
    for (int i = from; i < n; ++i)
    {
        sum += static_cast<double> (left[i]) * left[i] + static_cast<double> (right[i]) * right[i];
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
    }
}

// The same in eight lanes of partial sums, which vectorise; a meter does not
// need them in order.
NIMB_VECTOR_CLONES
void addStereoLevelsInLanes (const float* left, const float* right, int n, float& peak, double& sum) noexcept
{
    lanes::F8 widePeak {};
    lanes::D8 wideSum {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const lanes::F8 l = lanes::load (left + i), r = lanes::load (right + i);
        // The new values first: like std::max, a NaN never replaces the peak.
        widePeak = lanes::maxOf (lanes::maxOf (lanes::absOf (l), lanes::absOf (r)), widePeak);
        const lanes::D8 dl = lanes::toDouble (l), dr = lanes::toDouble (r);
        wideSum += dl * dl + dr * dr;
    }
    for (int k = 0; k < 8; ++k)
    {
        sum += wideSum[k];
        peak = std::max (peak, widePeak[k]);
    }
    addStereoLevelsFrom (i, left, right, n, peak, sum);
}

void addStereoLevels (const float* left, const float* right, int n, float& peak, double& energy) noexcept
{
    // A host's tiny blocks would pay more for the lanes' set-up than they save.
    constexpr int kShortestLaneRun = 16;
    double sum = 0.0;
    if (n < kShortestLaneRun)
        addStereoLevelsFrom (0, left, right, n, peak, sum);
    else
        addStereoLevelsInLanes (left, right, n, peak, sum);
    energy += sum * 0.5;
}

float levelDb (double linear) noexcept
{
    if (linear <= 0.0)
        return Meters::floorDb;

    return std::max (Meters::floorDb, static_cast<float> (20.0 * std::log10 (linear)));
}
} // namespace

NimbEngine::NimbEngine() = default;

void NimbEngine::prepare (double newSampleRate, int hostBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = std::max (16, hostBlockSize);
    controlPeriod = std::max (1, static_cast<int> (std::lround (kControlPeriodSeconds * sampleRate)));
    samplesToControl = 0;
    configuredValid = false;
    unpublishedInPeak = unpublishedOutPeak = 0.0f;
    unpublishedSamples = 0;
    for (auto* window : { &inWindow, &outWindow, &wetWindow })
        window->setSlotLength (controlPeriod * kMeterSlotPeriods);

    predelay.prepare (sampleRate);
    diffusers.prepare (sampleRate);
    reflections.prepare (sampleRate);
    late.prepare (sampleRate, controlPeriod);
    for (auto* filter : { &lowCutL, &lowCutR, &highCutL, &highCutR, &lowToneL, &lowToneR, &highToneL, &highToneR })
        filter->prepare (sampleRate);
    eraInput.prepare (sampleRate);
    eraOutput.prepare (sampleRate);
    wetDcL.prepare (sampleRate);
    wetDcR.prepare (sampleRate);

    freezeCoef = onePoleGlide (0.08, sampleRate);
    freezeAmount = 0.0f;

    const int rampSteps = static_cast<int> (std::floor (0.03 * sampleRate));
    for (auto* ramp : { &mixRamp, &widthRamp, &outGainRamp, &earlyGainRamp, &lateGainRamp, &bypassRamp })
    {
        ramp->setLengthInSteps (rampSteps);
        ramp->jumpToTarget();
    }
    rampsStartAtTargets = true;
    resetFadeRamp.setLengthInSteps (static_cast<int> (std::ceil (0.005 * sampleRate)));
    resetFadeRamp.setTarget (1.0f);
    resetFadeRamp.jumpToTarget();
    resetAfterFade = false;

    tailWatch.prepare (sampleRate);
    lightFifo.requestSkip();

    // The predelay line, then the longest reflection and the diffusers.
    wetSettleSamples = predelay.historySamples() + static_cast<int> (std::ceil (0.35 * sampleRate));

    resetState();
}

void NimbEngine::resetState() noexcept
{
    late.clearTanks();
    reflections.clear();
    diffusers.clear();
    predelay.clear();
    for (auto* filter : { &lowCutL, &lowCutR, &highCutL, &highCutR, &lowToneL, &lowToneR, &highToneL, &highToneR })
        filter->clearState();
    eraInput.clearState();
    eraOutput.clearState();
    wetDcL.clear();
    wetDcR.clear();
    ducker.clearState();
    freezeAmount = 0.0f;
    silentRun = 0;
    wetAtRest = false;
    heardSinceReset = false;
    // The tail the display was measuring is gone.
    lightFifo.markBreak();
    tailWatch.restart();
}

void NimbEngine::fadeOutAndReset() noexcept
{
    // Nothing to clear: the reset would change nothing that sounds, only
    // restart the wet path's silence watch, and with it when the fields
    // sleep. A session restored before the first block or in a silent
    // pre-roll then plays exactly like the same values set one by one.
    if (! heardSinceReset || wetAtRest)
        return;
    resetAfterFade = true;
    resetFadeRamp.setTarget (0.0f);
}

void NimbEngine::serveFadedReset() noexcept
{
    if (! resetAfterFade || ! (resetFadeRamp.isRestingAt (0.0f) || wetAtRest))
        return;
    resetState();
    resetAfterFade = false;
    // Everything the fade covered is silent now.
    resetFadeRamp.setTarget (1.0f);
    resetFadeRamp.jumpToTarget();
}

TankControl NimbEngine::makeTankControl (const BlockParameters& params, float freezeAmount) noexcept
{
    TankControl control;
    for (std::size_t band = 0; band < control.bandDecay.size(); ++band)
        control.bandDecay[band] = std::clamp (params.decay * params.bandRatio[band], 0.05f, 240.0f);
    control.size = std::clamp (params.size * 0.01f, 0.5f, 2.0f);
    control.diffusion = params.diffusion * 0.01f;
    control.modRate = params.modRate / 0.6f;
    control.modDepth = params.modDepth / 35.0f;
    control.freeze = freezeAmount;
    control.bloom = params.bloom * 0.01f;
    control.era = params.era == 2 ? 1.0f : params.era == 1 ? 0.5f : 0.0f;
    control.regeneration.active = params.space == spaces::nimbSpace;
    control.regeneration.send = params.nimbBloom * 0.01f;
    control.regeneration.feedback = params.nimbDecay * 0.01f;
    control.regeneration.tone = params.nimbTone * 0.01f;
    control.regeneration.interval = params.nimbInterval;
    return control;
}

void NimbEngine::setupWetPath (const BlockParameters& params, const TankControl& control) noexcept
{
    predelay.setTargetMs (Predelay::effectiveMs (params.predelayMs, params.predelayQuarters, params.hostBpm));
    setupSendFilters (params);
    setupToneShelves (params);
    setupEra (params);
    // The diffusers feed only the network tanks, and fade with the tail's
    // shortest band as the tanks' own diffusers do.
    diffusers.setDiffusion (params.diffusion * FdnTank::smearThatFits (control));
    ducker.configure (params.duckAmount, params.duckAttack, params.duckRelease, sampleRate);
}

void NimbEngine::setupSendFilters (const BlockParameters& params) noexcept
{
    // The ends of both ranges mean "off": the reverb input stays unfiltered.
    // A filter switched off glides to pass-through with its state intact.
    Biquad lowCut, highCut;
    if (params.lowCut > 21.0f)
        lowCut.setHighPass (std::min (0.49 * sampleRate, static_cast<double> (params.lowCut)), sampleRate);
    if (params.highCut < 19900.0f)
        highCut.setLowPass (std::min (0.49 * sampleRate, static_cast<double> (params.highCut)), sampleRate);

    lowCutL.setTarget (lowCut);
    lowCutR.setTarget (lowCut);
    highCutL.setTarget (highCut);
    highCutR.setTarget (highCut);
}

void NimbEngine::setupToneShelves (const BlockParameters& params) noexcept
{
    // A flat shelf keeps its state so that moving away from 0 dB does not click.
    const double lowFrequency = std::min (0.45 * sampleRate, 150.0);
    const double highFrequency = std::min (0.45 * sampleRate, 6000.0);

    Biquad low, high;
    if (std::abs (params.loTone) >= 0.0001f)
        low.setLowShelf (lowFrequency, sampleRate, params.loTone);
    if (std::abs (params.hiTone) >= 0.0001f)
        high.setHighShelf (highFrequency, sampleRate, params.hiTone);

    lowToneL.setTarget (low);
    lowToneR.setTarget (low);
    highToneL.setTarget (high);
    highToneR.setTarget (high);
}

void NimbEngine::setupEra (const BlockParameters& params) noexcept
{
    // Modern is no limit at all; classic and vintage narrow the bandwidth.
    const double cutoff = params.era == 1 ? 15000.0 : params.era == 2 ? 10000.0 : 0.0;
    eraInput.setTarget (cutoff);
    eraOutput.setTarget (cutoff);
}

void NimbEngine::setupOutputRamps (const BlockParameters& params) noexcept
{
    mixRamp.setTarget (params.mix * 0.01f);
    widthRamp.setTarget (std::clamp (params.width * 0.01f, 0.0f, 2.0f));
    outGainRamp.setTarget (params.outTrim > -100.0f ? std::pow (10.0f, params.outTrim / 20.0f) : 0.0f);

    const float theta = params.earlyLate * 0.01f * halfPi;
    earlyGainRamp.setTarget (std::cos (theta) * 0.85f);
    lateGainRamp.setTarget (std::sin (theta));

    bypassRamp.setTarget (params.bypass ? 1.0f : 0.0f);

    if (rampsStartAtTargets)
    {
        for (auto* ramp : { &mixRamp, &widthRamp, &outGainRamp, &earlyGainRamp, &lateGainRamp, &bypassRamp })
            ramp->jumpToTarget();
        forEachFilter ([] (GlidingBiquad& f) { f.jumpToTarget(); });
        rampsStartAtTargets = false;
    }
}

void NimbEngine::forEachFilter (void (*action) (GlidingBiquad&)) noexcept
{
    for (auto* filter : { &lowCutL, &lowCutR, &highCutL, &highCutR, &lowToneL, &lowToneR, &highToneL, &highToneR })
        action (*filter);
}

float NimbEngine::advanceFreeze (bool frozen) noexcept
{
    const float target = frozen ? 1.0f : 0.0f;
    const float next = freezeAmount + (target - freezeAmount) * freezeCoef;

    // The exponential approach never arrives by itself, and near 1 its step
    // drops below float resolution and stalls. Snapping lets the tanks treat
    // freeze as really off (or fully on) as soon as it has settled.
    freezeAmount = (next == freezeAmount || std::abs (target - next) < 1.0e-4f) ? target : next;

    return freezeAmount;
}

void NimbEngine::process (const BlockParameters& params, float* left, float* right, int numSamples) noexcept
{
    const DenormalGuard noDenormals;

    BlockLevels levels;
    for (int done = 0; done < numSamples;)
    {
        if (samplesToControl <= 0)
        {
            runControl (params);
            samplesToControl = controlPeriod;
        }
        const int n = std::min ({ kChunk, numSamples - done, samplesToControl });
        // A chunk never crosses a control step, so it never crosses a slot of the meters' windows.
        BlockLevels chunk;
        processChunk (left + done, right != nullptr ? right + done : nullptr, n, chunk);
        inWindow.add (chunk.inEnergy, n);
        outWindow.add (chunk.outEnergy, n);
        wetWindow.add (chunk.wetEnergy, n);
        levels.include (chunk);
        samplesToControl -= n;
        done += n;
    }

    publish (levels, numSamples);
}

void NimbEngine::runControl (const BlockParameters& params) noexcept
{
    serveFadedReset();

    freezeRequested = params.freeze;
    const auto control = makeTankControl (params, freezeAmount);
    late.setupBlock (params.space, control, params.decay, wetAtRest);
    tailWatch.followControl (params, freezeAmount, tailGlideSum());
    if (configuredValid && sameSettings (params, configured))
        return;

    reflections.setupBlock (params.space, control.size);
    setupWetPath (params, control);
    setupOutputRamps (params);
    configured = params;
    configuredValid = true;
}

void NimbEngine::processChunk (float* left, float* right, int n, BlockLevels& levels) noexcept
{
    const bool monoBuffer = right == nullptr;
    const bool silentChunk = readDry (left, right, n, levels);
    heardSinceReset = heardSinceReset || ! silentChunk;
    if (wetPathHasEmptied (silentChunk, n))
    {
        restWetPath (left, right, n);
        return;
    }
    wetAtRest = false;

    ducker.processBlock (scratch.dryL, scratch.dryR, scratch.duck, n);
    advanceFreezeRamp (freezeRequested, n);

    predelay.processBlock (scratch.dryL, scratch.dryR, scratch.sendL, scratch.sendR, n);
    filterSend (n);

    processEarly (n);
    processLate (n);
    assembleWet (n, monoBuffer);
    publishLight (n, levels);
    writeOutput (left, right, n, levels);
}

bool NimbEngine::readDry (const float* left, const float* right, int n, BlockLevels& levels) noexcept
{
    for (int i = 0; i < n; ++i)
        scratch.dryL[i] = finiteOrZero (left[i]);
    for (int i = 0; i < n; ++i)
        scratch.dryR[i] = right == nullptr ? scratch.dryL[i] : finiteOrZero (right[i]);

    float chunkPeak = 0.0f;
    addStereoLevels (scratch.dryL, scratch.dryR, n, chunkPeak, levels.inEnergy);
    levels.inPeak = std::max (levels.inPeak, chunkPeak);
    return chunkPeak == 0.0f;
}

bool NimbEngine::wetPathHasEmptied (bool silentChunk, int n) noexcept
{
    silentRun = silentChunk ? std::min (silentRun + n, wetSettleSamples + 1) : 0;
    return silentRun > wetSettleSamples && late.isSilent();
}

void NimbEngine::restWetPath (float* left, float* right, int n) noexcept
{
    if (! wetAtRest)
    {
        // What is left in the recursive states lies hundreds of decibels down.
        diffusers.clear();
        reflections.clear();
        // Nothing sounds through them, so they may take their settings at once.
        forEachFilter ([] (GlidingBiquad& f) {
            f.clearState();
            f.jumpToTarget();
        });
        eraInput.clearState();
        eraOutput.clearState();
        wetDcL.clear();
        wetDcR.clear();
        wetAtRest = true;
    }

    // Nothing sounds: only the envelopes, ramps and levels move on.
    ducker.followSilence (n);
    advanceFreezeRamp (freezeRequested, n);
    predelay.skipSilence();
    late.skipSilentBlock (n);
    for (auto* ramp : { &earlyGainRamp, &lateGainRamp, &widthRamp, &mixRamp, &outGainRamp, &bypassRamp, &resetFadeRamp })
        ramp->skip (n);

    publishRestingLight (n);

    // Silent dry in, silence out, whatever mix, trim and bypass say; the
    // copy also replaces any non-finite input sample by the cleaned zero.
    std::copy (scratch.dryL, scratch.dryL + n, left);
    if (right != nullptr)
        std::copy (scratch.dryR, scratch.dryR + n, right);
}

void NimbEngine::advanceFreezeRamp (bool frozen, int n) noexcept
{
    // Settled (nearly always): every sample's gain is the same.
    if (const float target = frozen ? 1.0f : 0.0f; freezeAmount == target)
    {
        std::fill (scratch.inputGain, scratch.inputGain + n, 1.0f - target);
        return;
    }
    for (int i = 0; i < n; ++i)
        scratch.inputGain[i] = 1.0f - advanceFreeze (frozen);
}

void NimbEngine::filterSend (int n) noexcept
{
    lowCutL.processBlock (scratch.sendL, n);
    highCutL.processBlock (scratch.sendL, n);
    lowCutR.processBlock (scratch.sendR, n);
    highCutR.processBlock (scratch.sendR, n);

    eraInput.processBlock (scratch.sendL, scratch.sendR, n);
}

void NimbEngine::processEarly (int n) noexcept
{
    reflections.processBlock (scratch.sendL, scratch.sendR, scratch.earlyL, scratch.earlyR, n);
}

void NimbEngine::processLate (int n) noexcept
{
    diffusers.processBlock (scratch.sendL, scratch.sendR, scratch.diffusedL, scratch.diffusedR, n);
    const LateField::BlockInput input { scratch.diffusedL, scratch.diffusedR, scratch.sendL, scratch.sendR,
                                        scratch.inputGain };
    late.processBlock (input, scratch.lateL, scratch.lateR, n);
}

void NimbEngine::assembleWet (int n, bool monoBuffer) noexcept
{
    float* wetL = scratch.wetL;
    float* wetR = scratch.wetR;
    const auto mixEarlyAndLate = [&] (auto&& earlyGainAt, auto&& lateGainAt) {
        for (int i = 0; i < n; ++i)
        {
            const float earlyGain = earlyGainAt();
            const float lateGain = lateGainAt();
            wetL[i] = scratch.earlyL[i] * earlyGain + scratch.lateL[i] * lateGain;
            wetR[i] = scratch.earlyR[i] * earlyGain + scratch.lateR[i] * lateGain;
        }
    };
    // Settled ramps give the same gain every sample, and the loop vectorises.
    if (earlyGainRamp.isResting() && lateGainRamp.isResting())
        mixEarlyAndLate ([g = earlyGainRamp.getCurrent()] { return g; }, [g = lateGainRamp.getCurrent()] { return g; });
    else
        mixEarlyAndLate ([this] { return earlyGainRamp.next(); }, [this] { return lateGainRamp.next(); });

    eraOutput.processBlock (wetL, wetR, n);

    lowToneL.processBlock (wetL, n);
    highToneL.processBlock (wetL, n);
    lowToneR.processBlock (wetR, n);
    highToneR.processBlock (wetR, n);
    DcBlocker::processPair (wetDcL, wetDcR, wetL, wetR, n);

    // The mono fold of the wet pair as the display receives it: the mid, raised as the fold
    // raises it for a single-channel buffer; width leaves the mid alone.
    const float tailGain = monoBuffer ? 2.0f * monoFoldGain : 1.0f;
    for (int i = 0; i < n; ++i)
        scratch.tail[i] = (wetL[i] + wetR[i]) * 0.5f * tailGain;

    const auto spreadAndDuck = [&] (auto&& widthAt) {
        for (int i = 0; i < n; ++i)
        {
            const float mid = (wetL[i] + wetR[i]) * 0.5f;
            const float side = (wetL[i] - wetR[i]) * 0.5f * widthAt();
            const float duckGain = scratch.duck[i];
            wetL[i] = (mid + side) * duckGain;
            wetR[i] = (mid - side) * duckGain;
        }
    };
    if (widthRamp.isResting())
        spreadAndDuck ([w = widthRamp.getCurrent()] { return w; });
    else
        spreadAndDuck ([this] { return widthRamp.next(); });

    if (monoBuffer)
        for (int i = 0; i < n; ++i)
            wetL[i] = wetR[i] = (wetL[i] + wetR[i]) * monoFoldGain;
}

// The display takes the tail before the ducker, whose gain is the program's and not the tail's,
// with the level of what still fed the tank beside it.
void NimbEngine::publishLight (int n, BlockLevels& levels) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float heard = (scratch.wetL[i] + scratch.wetR[i]) * 0.5f;
        levels.wetEnergy += static_cast<double> (heard) * heard;
    }
    for (int i = 0; i < n; ++i)
        scratch.tankFeed[i] = (scratch.sendL[i] + scratch.sendR[i]) * 0.5f;
    lightFifo.push (scratch.tail, scratch.tankFeed, n, feedPeak (n), tailWatch.advance (n));
}

void NimbEngine::publishRestingLight (int n) noexcept
{
    static constexpr float silence[kChunk] {};
    lightFifo.push (silence, n, 0.0f, tailWatch.advance (n));
}

// What still feeds the tail: the send into the tank and the reflections, after the predelay and
// the send filters. (The reflections of what was sent are part of the tail's response, as they
// are of an impulse response's.)
float NimbEngine::feedPeak (int n) const noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::max (std::abs (scratch.sendL[i]), std::abs (scratch.sendR[i])));
    return peak;
}

// The lengths that glide after a change of SIZE or PREDELAY: while their sum moves, the tail is
// not yet the one its settings make.
double NimbEngine::tailGlideSum() const noexcept
{
    double sum = predelay.getCurrentSamples();
    for (int t = 0; t < 2; ++t)
        for (int line = 0; line < FdnTank::kLines; ++line)
            sum += late.tank (t).lineLength (line);
    for (int half = 0; half < 2; ++half)
        sum += late.plateTank().loopLength (half);
    return sum;
}

void NimbEngine::writeOutput (float* left, float* right, int n, BlockLevels& levels) noexcept
{
    const bool settled = mixRamp.isResting() && resetFadeRamp.isResting() && outGainRamp.isResting()
                      && bypassRamp.isResting();
    if (settled)
        writeSettledOutput (left, right, n, levels);
    else
        writeGlidingOutput (left, right, n, levels);
    addStereoLevels (left, right != nullptr ? right : left, n, levels.outPeak, levels.outEnergy);
}

void NimbEngine::writeGlidingOutput (float* left, float* right, int n, BlockLevels& levels) noexcept
{
    const bool monoBuffer = right == nullptr;
    for (int i = 0; i < n; ++i)
    {
        const float m = mixRamp.next();
        // A pending reset fades the wet signal alone; the dry plays on.
        const float wetShare = m * resetFadeRamp.next();
        const float g = outGainRamp.next();
        const float b = bypassRamp.next();
        const bool bypassed = bypassRamp.isRestingAt (1.0f);

        const auto outputOf = [&] (float dry, float wetValue) {
            // Once bypass has settled the dry signal passes untouched, bit for bit.
            if (bypassed)
                return dry;
            const float processed = g * (dry * (1.0f - m) + wetValue * wetShare);
            const float out = processed + b * (dry - processed);
            if (std::isfinite (out))
                return out;
            ++levels.nonFinite;
            return 0.0f;
        };

        left[i] = outputOf (scratch.dryL[i], scratch.wetL[i]);
        if (! monoBuffer)
            right[i] = outputOf (scratch.dryR[i], scratch.wetR[i]);
    }
}

// The same as the gliding form with every ramp at rest, in loops that vectorise.
void NimbEngine::writeSettledOutput (float* left, float* right, int n, BlockLevels& levels) noexcept
{
    if (bypassRamp.isRestingAt (1.0f))
    {
        std::copy (scratch.dryL, scratch.dryL + n, left);
        if (right != nullptr)
            std::copy (scratch.dryR, scratch.dryR + n, right);
        return;
    }

    const float m = mixRamp.getCurrent();
    const float wetShare = m * resetFadeRamp.getCurrent();
    const float g = outGainRamp.getCurrent();
    const float b = bypassRamp.getCurrent();
    const auto mix = [&] (const float* dry, const float* wet, float* out) {
        int nonFinite = 0;
        for (int i = 0; i < n; ++i)
        {
            const float processed = g * (dry[i] * (1.0f - m) + wet[i] * wetShare);
            const float value = processed + b * (dry[i] - processed);
            const bool finite = std::isfinite (value);
            nonFinite += finite ? 0 : 1;
            out[i] = finite ? value : 0.0f;
        }
        levels.nonFinite += nonFinite;
    };
    mix (scratch.dryL, scratch.wetL, left);
    if (right != nullptr)
        mix (scratch.dryR, scratch.wetR, right);
}

void NimbEngine::BlockLevels::include (const BlockLevels& part) noexcept
{
    inPeak = std::max (inPeak, part.inPeak);
    outPeak = std::max (outPeak, part.outPeak);
    inEnergy += part.inEnergy;
    outEnergy += part.outEnergy;
    wetEnergy += part.wetEnergy;
    nonFinite += part.nonFinite;
}

void NimbEngine::publish (const BlockLevels& levels, int numSamples) noexcept
{
    if (levels.nonFinite > 0)
        nonFiniteCount.fetch_add (levels.nonFinite, std::memory_order_relaxed);

    // Tiny blocks gather their peaks until a control period's worth of
    // audio has passed: no meter moves faster than that, and the logarithms
    // are not paid per call.
    unpublishedInPeak = std::max (unpublishedInPeak, levels.inPeak);
    unpublishedOutPeak = std::max (unpublishedOutPeak, levels.outPeak);
    unpublishedSamples += numSamples;
    if (unpublishedSamples < controlPeriod)
        return;

    Meters::publish (meters.duckDb, ducker.reductionDb());
    Meters::publish (meters.freezeAmount, freezeAmount);

    meters.inPeakDb.publish (levelDb (unpublishedInPeak));
    meters.outPeakDb.publish (levelDb (unpublishedOutPeak));
    Meters::publish (meters.inRmsDb, levelDb (std::sqrt (inWindow.meanSquare())));
    Meters::publish (meters.outRmsDb, levelDb (std::sqrt (outWindow.meanSquare())));
    Meters::publish (meters.wetRmsDb, levelDb (std::sqrt (wetWindow.meanSquare())));
    unpublishedInPeak = unpublishedOutPeak = 0.0f;
    unpublishedSamples = 0;
}

} // namespace nimb::dsp

#include "engine/spaces/PlateTank.h"

#include "engine/decay/AllpassBandDelay.h"
#include "engine/primitives/OddLength.h"
#include "engine/primitives/OnePoleGlide.h"

#include <algorithm>

namespace nimb::dsp
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
// Every published length is given at this rate and scaled to the running one.
constexpr double kReferenceRate = 29761.0;
// The control record's modDepth at MOD DEPTH 100 % (it is 1 at 35 %).
constexpr float kLargestModDepth = 100.0f / 35.0f;
// Modulation excursion in samples at 48 kHz and the default depth.
constexpr float kExcursionAt48k = 12.0f;
constexpr double kGainGlideSeconds = 0.002;
constexpr float kFreezeStopsMotion = 0.999f;

// Published lengths at the reference rate.
constexpr int kDiffuserLength[4] = { 142, 107, 379, 277 };
constexpr float kDiffuserCoefficient[4] = { 0.75f, 0.75f, 0.625f, 0.625f };
constexpr int kModulatedLength[2] = { 672, 908 };
constexpr int kFirstLength[2] = { 4453, 4217 };
constexpr int kDiffusionLength[2] = { 1800, 2656 };
constexpr int kSecondLength[2] = { 3720, 3163 };
constexpr double kOscillatorHz[2] = { 0.998, 1.076 };

} // namespace

void PlateTank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const double scale = sampleRate / kReferenceRate;
    const auto scaled = [scale] (int n) { return oddLength (n * scale); };

    inputCoefficient = static_cast<float> (1.0 - std::exp (-kTwoPi * 11000.0 / sampleRate));
    inputState = 0.0f;
    for (auto& half : halves)
        half.fractionalRead.prepare (sampleRate);
    for (int k = 0; k < 4; ++k)
    {
        inputDiffusers[k].prepare (scaled (kDiffuserLength[k]) / sampleRate, sampleRate);
        inputDiffusers[k].setCoefficient (kDiffuserCoefficient[k]);
    }

    // The modulated allpasses hold their length plus the largest excursion
    // MOD DEPTH can ask for at this rate, plus the reach of the allpass read,
    // so a read never wraps into the newest samples.
    largestExcursion = kLargestModDepth * kExcursionAt48k * static_cast<float> (sampleRate / 48000.0);
    losses = {};
    losses.setGainGlide (onePoleGlide (kGainGlideSeconds, sampleRate));
    for (int k = 0; k < 2; ++k)
    {
        Half& half = halves[k];
        half.modulated.length = scaled (kModulatedLength[k]);
        half.modulated.line.prepare (half.modulated.length + static_cast<int> (std::ceil (largestExcursion)) + kAllpassReadMargin);
        half.maxModulatedDelay = static_cast<float> (half.modulated.line.size() - kAllpassReadMargin);
        half.diffusion.length = scaled (kDiffusionLength[k]);
        half.diffusion.line.prepare (half.diffusion.length + 12);
        half.firstLength = scaled (kFirstLength[k]);
        half.first.prepare (half.firstLength + 12);
        half.secondLength = scaled (kSecondLength[k]);
        half.second.prepare (half.secondLength + 12);

        const auto allpassGlide = onePoleGlide (0.005, sampleRate);
        excursionGlide = allpassGlide;
        half.modulated.glide = half.diffusion.glide = allpassGlide;
        half.phase = k == 0 ? 0.0f : 0.25f;
        half.increment = static_cast<float> (kOscillatorHz[k] / sampleRate);

        loopSamples[k] = static_cast<float> (half.modulated.length + half.firstLength + half.diffusion.length + half.secondLength);
        cascades[k].prepare (sampleRate, false); // one section per shelf: see ShelfCascade::kMostSections
    }
    buildTaps();

    solver = {};
    solver.prepare (sampleRate);
    clear();
}

void PlateTank::buildTaps() noexcept
{
    const double scale = sampleRate / kReferenceRate;
    const auto tap = [scale] (const DelayLine& line, int n, float sign) {
        return Tap { &line, oddLength (n * scale), 0.6f * sign };
    };
    const Half& h0 = halves[0];
    const Half& h1 = halves[1];

    tapsL[0] = tap (h1.first, 266, +1.0f);
    tapsL[1] = tap (h1.first, 2974, +1.0f);
    tapsL[2] = tap (h1.diffusion.line, 1913, -1.0f);
    tapsL[3] = tap (h1.second, 1996, +1.0f);
    tapsL[4] = tap (h0.first, 1990, -1.0f);
    tapsL[5] = tap (h0.diffusion.line, 187, -1.0f);
    tapsL[6] = tap (h0.second, 1066, -1.0f);

    tapsR[0] = tap (h0.first, 353, +1.0f);
    tapsR[1] = tap (h0.first, 3627, +1.0f);
    tapsR[2] = tap (h0.diffusion.line, 1228, -1.0f);
    tapsR[3] = tap (h0.second, 2673, +1.0f);
    tapsR[4] = tap (h1.first, 2111, -1.0f);
    tapsR[5] = tap (h1.diffusion.line, 335, -1.0f);
    tapsR[6] = tap (h1.second, 121, -1.0f);
}

void PlateTank::clear() noexcept
{
    // Only what a read or a tap can reach is zeroed: the lines' power-of-two
    // buffers may be nearly twice that long.
    inputState = 0.0f;
    for (auto& diffuser : inputDiffusers)
        diffuser.clear();
    for (auto& half : halves)
    {
        half.modulated.line.zeroBehindNewest (0, static_cast<int> (half.maxModulatedDelay) + kAllpassReadMargin);
        half.fractionalRead.clear();
        half.diffusion.line.zeroBehindNewest (0, half.diffusion.length + 2);
        half.first.zeroBehindNewest (0, half.firstLength + 2);
        half.second.zeroBehindNewest (0, half.secondLength + 2);
    }
    losses.clear();
    halfOut[0] = halfOut[1] = 0.0f;
}

void PlateTank::advanceClocks (int n) noexcept
{
    // Frozen, the modulated reads stand still and so do the oscillators.
    if (frozen)
        return;
    // Stepped as processSample() steps them, in the same single precision: a
    // closed form would drift from the steps, and a plate that slept would no
    // longer sound as one that ran.
    for (auto& half : halves)
        for (int i = 0; i < n; ++i)
            stepOscillator (half);
}

void PlateTank::update (const TankControl& newControl) noexcept
{
    control = newControl;

    checkHealth();
    updateAllpassCoefficients();

    for (int k = 0; k < 2; ++k)
        halves[k].increment = static_cast<float> (kOscillatorHz[k] * control.modRate / sampleRate);
    excursion = std::min ((1.0f - control.freeze) * control.modDepth * kExcursionAt48k * static_cast<float> (sampleRate / 48000.0),
                          largestExcursion);
    frozen = control.freeze > kFreezeStopsMotion;
    settleGlides();
    for (int j = 0; j < 6; ++j)
        bandWander[static_cast<size_t> (j)] = modeWander (control.bandDecay[static_cast<size_t> (j)]);

    const int elapsed = samplesSinceUpdate;
    samplesSinceUpdate = 0;
    updateBandStretch();
    resolveHalvesWhoseAllpassesMoved();
    losses.startWaitingSections();
    solver.update (
        cascades, control.bandDecay, 1.0f, control.freeze, elapsed,
        [this] (int half, Cascade::BandGains& targets)
        {
            solveTargetsFor (half, targets);
            gainsSolvedFor[half][0] = halves[half].modulated.target;
            gainsSolvedFor[half][1] = halves[half].diffusion.target;
            readTravelSolvedFor[half] = readTravel (half);
        },
        [this] (int half, const Solution& applied) { applyContour (half, applied); });
}

void PlateTank::settleGlides() noexcept
{
    // A one-pole glide in float stalls a hair short of its target; close
    // enough, it lands there exactly.
    if (std::abs (excursion - excursionNow) <= 1.0e-4f * std::abs (excursion) + 1.0e-6f)
        excursionNow = excursion;
    for (auto& half : halves)
        for (auto* allpass : { &half.modulated, &half.diffusion })
            if (std::abs (allpass->target - allpass->coefficient) < 1.0e-6f)
                allpass->coefficient = allpass->target;
}

void PlateTank::checkHealth() noexcept
{
    losses.flushTinyState();
    const bool healthy = std::isfinite (halfOut[0]) && std::isfinite (halfOut[1]) && losses.stateIsFinite();
    if (healthy)
        return;

    clear();
    ++nonFiniteResets;
}

void PlateTank::updateAllpassCoefficients() noexcept
{
    // Each allpass alone would fall by 60 dB within 0.35 of the shortest
    // band's decay; diffusion caps it. What circulates inside an allpass
    // decays no faster than the allpass rings on its own, whatever the
    // loss per pass, so sized on the mid band it held every band well
    // below the mid band's decay long (the low band at 0.55 times the mid
    // band's came out 14 % long).
    const double t = shortestBandDecay (control) * 0.35;
    const float d = control.diffusion;
    const auto ringing = [this, t] (int length) {
        return static_cast<float> (std::pow (10.0, -3.0 * length / (sampleRate * t)));
    };
    for (auto& half : halves)
    {
        half.modulated.target = -std::min (ringing (half.modulated.length), 0.25f * d + 0.55f);
        half.diffusion.target = std::min (ringing (half.diffusion.length), 0.22f * d + 0.3f);
    }
}

void PlateTank::solveTargetsFor (int half, Cascade::BandGains& targets) const noexcept
{
    // Each half's loss is shared by its two cascades. A pass through the half
    // takes its two delays plus as long as its two allpasses hold the band
    // (each allpass line delays by its length plus one: read before write).
    const Half& h = halves[half];
    const auto& times = solver.solvedTimes();
    for (int j = 0; j < 6; ++j)
    {
        const auto band = nodeMeasurementBand (j, cascades[half].nodeOmegaOf (j));
        const double passSamples = h.firstLength + h.secondLength
                                 + schroederBandDelay (h.modulated.length + 1, h.modulated.target, band.low, band.high)
                                 + schroederBandDelay (h.diffusion.length + 1, h.diffusion.target, band.low, band.high);
        const double lossDb = -60.0 * 0.5 * passSamples * bandStretches[j] / (sampleRate * std::max (times[j], kShortestBandDecay));
        // The moving read inside the modulated allpass takes a little off the
        // top; that share of the half's loss is left out of its two cascades,
        // which keep at least half of theirs, so the loop stays below unity
        // with the read standing still. A tone passes that read 1 / (1 - g^2)
        // times per pass through the allpass, counted in energy.
        const double g = h.modulated.target;
        const double readDb = allpassReadLossDb (cascades[half].nodeOmegaOf (j), sampleRate, readTravel (half) / (1.0 - g * g));
        targets[j] = static_cast<float> (std::min (lossDb - 0.5 * readDb, 0.5 * lossDb));
    }
}

double PlateTank::readTravel (int half) const noexcept
{
    return sineReadTravel (excursion, halves[half].increment);
}

void PlateTank::addPassDelays (int half, double omegaFirst, double omegaStep, int points, StretchDelays& delays) const noexcept
{
    // The modulated allpass sweeps its peaks of delay across the band; the
    // modes it sweeps over share their energy, so a band hears its delay
    // averaged over the sweep (a sine spends its time as sampled here).
    constexpr int kSweepPoints = 8;
    const Half& h = halves[half];
    StretchDelays modulated {};
    for (int q = 0; q < kSweepPoints; ++q)
    {
        const double offset = excursion * std::sin (kTwoPi * (q + 0.5) / kSweepPoints);
        addSchroederDelays (h.modulated.length + 1, h.modulated.target, omegaFirst, omegaStep, points,
                            modulated.data(), offset);
    }
    for (int i = 0; i < points; ++i)
        delays[static_cast<size_t> (i)] += h.firstLength + h.secondLength + modulated[static_cast<size_t> (i)] / kSweepPoints;
    addSchroederDelays (h.diffusion.length + 1, h.diffusion.target, omegaFirst, omegaStep, points, delays.data());
}

void PlateTank::updateBandStretch() noexcept
{
    bool moved = std::abs (excursion - stretchExcursion) > 0.05f;
    for (int k = 0; k < 2; ++k)
        moved = moved || std::abs (halves[k].modulated.target - stretchGains[k][0]) > 0.005f
             || std::abs (halves[k].diffusion.target - stretchGains[k][1]) > 0.005f;
    for (int j = 0; j < 6 && ! moved; ++j)
        moved = std::abs (bandWander[static_cast<size_t> (j)] - stretchWander[static_cast<size_t> (j)])
              > 0.02 * stretchWander[static_cast<size_t> (j)] + 1.0e-6;
    if (moved)
    {
        stretchExcursion = excursion;
        stretchWander = bandWander;
        for (int k = 0; k < 2; ++k)
        {
            stretchGains[k][0] = halves[k].modulated.target;
            stretchGains[k][1] = halves[k].diffusion.target;
        }
        bandStretches.restart();
    }

    // A band whose stretch moves has both halves solved again.
    if (bandStretches.refresh (! solver.hasSolved(), [this] (int j, int points) { return bandStretchOf (j, points); }))
        for (int k = 0; k < 2; ++k)
            solver.invalidate (k);
}

double PlateTank::bandStretchOf (int j, int points) const noexcept
{
    // The figure of eight is one loop through both halves.
    const auto band = nodeMeasurementBand (j, cascades[0].nodeOmegaOf (j));
    double solved = 0.0;
    for (int k = 0; k < 2; ++k)
    {
        const Half& h = halves[k];
        solved += h.firstLength + h.secondLength
                + schroederBandDelay (h.modulated.length + 1, h.modulated.target, band.low, band.high)
                + schroederBandDelay (h.diffusion.length + 1, h.diffusion.target, band.low, band.high);
    }
    // The modulated reads move the loop's length, and every mode's
    // frequency with it: over a long decay a mode crosses the diffusion
    // allpasses' peaks and troughs of delay and decays at their average
    // (Plate at 14 to 23 s: 5.3 kHz came out 6 to 8 % short without this).
    const double spread = std::sqrt (band.low * band.high) * stretchWander[static_cast<size_t> (j)] / solved;
    const int longestAllpass = std::max (halves[0].diffusion.length, halves[1].diffusion.length) + 1;
    const double step = (band.high - band.low) / points;
    StretchDelays delays {};
    wanderedLoopDelays<kStretchPoints> (band.low + 0.5 * step, spread, longestAllpass, points, delays.data(),
                                        [&] (double omegaFirst, double* loop) {
                                            StretchDelays pass {};
                                            for (int k = 0; k < 2; ++k)
                                                addPassDelays (k, omegaFirst, step, points, pass);
                                            std::copy (pass.begin(), pass.begin() + points, loop);
                                        });
    return bandT30Stretch (delays.data(), points, solved);
}

double PlateTank::modeWander (double decaySeconds) const noexcept
{
    // A band's T30 is read from -5 to -35 dB, over half its decay time; the
    // two halves' sines move independently and a mode runs through both.
    const double window = 0.5 * std::max (static_cast<double> (decaySeconds), static_cast<double> (kShortestBandDecay)) * sampleRate;
    double variance = 0.0;
    for (const auto& half : halves)
        variance += sineWanderVariance (excursion, half.increment, window);
    return std::sqrt (variance);
}

void PlateTank::resolveHalvesWhoseAllpassesMoved() noexcept
{
    // DIFFUSION and the mid-band decay set the allpass gains, and with them
    // how long each band stays in a half; MOD DEPTH, MOD RATE and FREEZE set
    // how far the modulated read moves, and with it what that read takes.
    constexpr float kTolerance = 0.005f;
    for (int k = 0; k < 2; ++k)
        if (std::abs (halves[k].modulated.target - gainsSolvedFor[k][0]) > kTolerance
            || std::abs (halves[k].diffusion.target - gainsSolvedFor[k][1]) > kTolerance
            || readTravelMoved (readTravel (k), readTravelSolvedFor[k]))
            solver.invalidate (k);
}

void PlateTank::applyContour (int k, const Solution& applied) noexcept
{
    cascades[k].applySolution (applied);

    // The per-sample gain glide may start as high as the whole-range
    // bound proves safe, never higher.
    const double headroomDb = -cascades[k].wholeRangeBoundDb (applied);
    const float gain = cascades[k].overallLinearGain();
    const float safeGain = headroomDb > 0.0 ? gain * static_cast<float> (std::pow (10.0, headroomDb / 20.0)) : gain;
    losses.load (k, cascades[k], safeGain);
    losses.load (2 + k, cascades[k], safeGain);
}

} // namespace nimb::dsp

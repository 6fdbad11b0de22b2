#include "engine/spaces/FdnTank.h"
#include "engine/spaces/SpaceIndex.h"

#include "engine/decay/AllpassBandDelay.h"
#include "engine/primitives/OddLength.h"
#include "engine/primitives/OnePoleGlide.h"

namespace nimb::dsp
{

namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr std::uint32_t kGoldenSeed = 0x9E3779B9u;
constexpr float kLongestDelaySeconds = 0.373f;
constexpr float kLongestAllpassSeconds = 0.0413f;
constexpr float kMaxSizeFactor = 2.0f;
constexpr float kMinSizeFactor = 0.15f;
constexpr float kSmearFadeBelowSeconds = 0.4f;
constexpr float kCrossfadeSeconds = 0.06f;
constexpr float kCrossfadeThresholdSamples = 32.0f;
constexpr double kGainGlideSeconds = 0.002;
constexpr float kFreezeHoldsLengths = 0.5f;
constexpr float kFreezeStopsMotion = 0.999f;
// How far beyond its delay a read may touch a line (see kAllpassReadMargin);
// the cubic reads of the allpass lines reach less far.
constexpr int kReadMargin = kAllpassReadMargin;
// Where each line's inner tap stands, as a share of the line's length at
// SIZE 100 %: spread so the inner arrivals fall between the lines' own
// passes. The taps keep their share as SIZE or a short band shrinks the
// lines; left where the full-size lines had them, they read one to four
// passes back once the lines shrank and replayed the early tail with those
// passes' loss missing (Hall at DECAY 0.33 s, lines at 0.17 of their size:
// 5.3 kHz +217 %, every node but the mid band's +80 % or more). Lines longer
// than that keep their taps where the Hall was voiced: moving them there
// mends nothing and re-deals which low modes the Hall's few lowest ones
// are (63 Hz moved by up to 4 % either way).
constexpr float kInnerTapFraction[8] = { 0.42f, 0.55f, 0.38f, 0.61f, 0.47f, 0.35f, 0.58f, 0.44f };
// The inner taps' level against the lines' outputs, by space. Only the Hall
// needs them: its shortest line is 83 ms, so its late field alone took about
// 120 ms to turn into noise (echo density 0.9); with them it takes about 60.
// The smaller spaces get there within 75 ms on their own.
constexpr std::array<float, 8> kInnerShare { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };

float roundHalfAwayFromZero (float x) noexcept
{
    return std::round (x);
}

// The whole sample a line's inner tap stands on at a line length.
float innerTapFor (int line, float lineLength) noexcept
{
    return std::max (1.0f, std::round (kInnerTapFraction[line] * lineLength));
}

} // namespace

FdnTank::FdnTank() noexcept
    : spaceTuning (spaceTunings[0])
{
    for (int k = 0; k < kLines; ++k)
        xfade[k] = 1.0f;
    updateBloomWeights();
}

void FdnTank::BloomDiffuser::prepare (int firstSamples, int secondSamples)
{
    firstLength = firstSamples;
    secondLength = secondSamples;
    first.prepare (firstLength + 12);
    second.prepare (secondLength + 12);
}

void FdnTank::BloomDiffuser::clear() noexcept
{
    first.clear();
    second.clear();
}

void FdnTank::RandomSources::start (int line, std::uint32_t seed, int holdSamples, float smoothing) noexcept
{
    state[line] = seed != 0 ? seed : kGoldenSeed;
    hold[line] = countdown[line] = holdSamples;
    coefficient[line] = smoothing;
    state[line] = nextState (state[line]);
    current[line] = target[line] = valueOf (state[line]);
}

void FdnTank::prepare (double newSampleRate, int samplesBetweenUpdates)
{
    sampleRate = newSampleRate;
    const double sr = sampleRate;
    lineRead.prepare (sr);
    staleRead.prepare (sr);

    const int modulationRoom = static_cast<int> (std::ceil (24.0 * sr / 48000.0));
    const int lineSize = modulationRoom + std::max (3, oddLength (kMaxSizeFactor * kLongestDelaySeconds * sr)) + 36;
    const int allpassSize = std::max (3, oddLength (2.0 * kLongestAllpassSeconds * sr)) + 20;
    lines.prepare (lineSize);
    allpasses.prepare (allpassSize);
    for (int k = 0; k < kLines; ++k)
    {
        lineHistory[static_cast<size_t> (k)].trustAll (lines.size());
        allpassHistory[static_cast<size_t> (k)].trustAll (allpasses.size());
        cascades[k].prepare (sr);
    }
    updateHorizon = std::max (1, samplesBetweenUpdates);
    maxReadDelay = static_cast<float> (lines.size() - kReadMargin);
    shelves.setGainGlide (onePoleGlide (kGainGlideSeconds, sr));
    xfadeInc = static_cast<float> (1.0 / (kCrossfadeSeconds * sr));
    solver.prepare (sr);
    controlGlide = onePoleGlide (0.005, sr);

    // The right side's lengths differ a little, so its echoes never fall
    // where the left side's do.
    bloomLeft.prepare (oddLength (0.0095 * sr), oddLength (0.0137 * sr));
    bloomRight.prepare (oddLength (0.0103 * sr), oddLength (0.0149 * sr));
    regenLayer.prepare (sr);

    setSpace (0);
}

void FdnTank::setSpace (int space) noexcept
{
    spaceTuning = spaceTunings[static_cast<size_t> (spaces::wrap (space))];
    const double sr = sampleRate;

    for (int k = 0; k < kLines; ++k)
    {
        apLen[k] = oddLength (spaceTuning.allpassMs[k] * 0.001 * sr);
        apTarget[k] = apCurrent[k] = static_cast<float> (apLen[k]);
        baseLen[k] = static_cast<float> (oddLength (spaceTuning.delayMs[k] * 0.001 * sr));
        activeLen[k] = requestedLen[k] = oldLen[k] = baseLen[k];
        innerCurrent[k] = innerTarget[k] = innerOld[k] = innerTapFor (k, baseLen[k]);
        xfade[k] = 1.0f;
        holdLine[k] = 0.0f;
    }

    for (int k = 0; k < kLines; ++k)
    {
        if (spaceTuning.modulationKind == ModulationKind::chorus)
        {
            chorus.phase[k] = 0.125f * static_cast<float> (k);
        }
        else
        {
            const double rate = std::max (0.01, (1.0 + 0.13 * k) * spaceTuning.modulationRateHz);
            wander.start (k, spaceTuning.seed + static_cast<std::uint32_t> (k) * 0x68E31DA4u,
                          std::max (1, static_cast<int> (sr / rate)),
                          static_cast<float> (1.0 - std::exp (-2.0 * kTwoPi * rate / sr)));
        }
        eraNoise.start (k, spaceTuning.seed ^ (0x1234567u + static_cast<std::uint32_t> (k)),
                        std::max (1, static_cast<int> (sr / 700.0)),
                        static_cast<float> (1.0 - std::exp (-kTwoPi * 1400.0 / sr)));
    }

    modDepthSamples = static_cast<float> (sr / 48000.0) * spaceTuning.modulationDepthAt48k;
    innerShare = kInnerShare[static_cast<size_t> (spaces::wrap (space))];

    solver.forget();
    controlDerivedStale = true;
    stretchSize = -1.0f; // the new lines' spread is worked out before the first solves

    chooseReadMode();
    clear();
    regenLayer.restartGrains();
}

// Zeroing whole buffers costs megabytes of writes at high rates (eight lines
// of 2^18 floats each at 192 kHz), too much for one audio callback. Only the
// history that a read can reach before the next update is zeroed; the rest is
// stale and is zeroed update by update, ahead of the reads that move towards
// it (keepReadableHistoryClean).
void FdnTank::clear() noexcept
{
    samplesSinceUpdate = 0;
    for (auto& history : lineHistory)
        history.forget();
    for (auto& history : allpassHistory)
        history.forget();
    keepReadableHistoryClean();

    shelves.clear();
    lineRead.clear();
    staleRead.clear();
    for (auto& c : cascades)
        c.clear();
    bloomLeft.clear();
    bloomRight.clear();
    std::fill (std::begin (lastLineOutput), std::end (lastLineOutput), 0.0f);
    regenLayer.clear();
    lastMean = 0.0f;
    snapControls = true;
}

NIMB_VECTOR_CLONES
void FdnTank::advanceClocks (int n) noexcept
{
    // The steps processSample() takes: the grains whenever the layer runs,
    // the modulation and the noise unless the lines stand still.
    regenLayer.advanceGrains (n);
    if (readMode == ReadMode::frozen)
        return;
    if (spaceTuning.modulationKind == ModulationKind::chorus)
        chorus.advanceBy (n);
    else
        wander.advanceBy (n);
    if (noiseActive)
        eraNoise.advanceBy (n);
}

float FdnTank::modulationReach() const noexcept
{
    return std::max (std::abs (excursion), std::abs (excursionNow)) + std::max (noiseDepth, noiseDepthNow);
}

int FdnTank::lineReach (int k) const noexcept
{
    float longest = std::max (activeLen[k], requestedLen[k]);
    if (xfade[k] < 1.0f)
        longest = std::max (longest, oldLen[k]);
    longest = std::min (longest + modulationReach(), maxReadDelay);
    // The inner taps stand inside the line, short of its read.
    return std::min (static_cast<int> (longest) + kReadMargin, lines.size());
}

int FdnTank::lineNearestRead (int k) const noexcept
{
    // A read of delay d touches d - 1.5 at the nearest; until the next update
    // the reads move up to updateHorizon samples closer to the newest one.
    float shortest = std::min (activeLen[k], requestedLen[k]);
    if (xfade[k] < 1.0f)
        shortest = std::min (shortest, oldLen[k]);
    shortest = std::max (1.0f, shortest - modulationReach());
    if (innerShare > 0.0f)
    {
        float innerTap = std::min (innerCurrent[k], innerTarget[k]);
        if (xfade[k] < 1.0f)
            innerTap = std::min (innerTap, innerOld[k]);
        shortest = std::min (shortest, innerTap);
    }
    return std::max (0, static_cast<int> (shortest) - 2 - updateHorizon);
}

int FdnTank::allpassReach (int k) const noexcept
{
    const float longest = std::max (apCurrent[k], apTarget[k]);
    return std::min (static_cast<int> (longest) + kReadMargin, allpasses.size());
}

int FdnTank::allpassNearestRead (int k) const noexcept
{
    const float shortest = std::max (1.0f, std::min (apCurrent[k], apTarget[k]));
    return std::max (0, static_cast<int> (shortest) - 2 - updateHorizon);
}

void FdnTank::keepReadableHistoryClean() noexcept
{
    elapsedSinceUpdate = samplesSinceUpdate;
    samplesSinceUpdate = 0;

    // Reads move back more slowly than writes move forward (glides are 0.02
    // samples per sample), so checking once per update against the farthest
    // read until the next one is enough.
    for (int k = 0; k < kLines; ++k)
    {
        lineHistory[static_cast<size_t> (k)].ensure (elapsedSinceUpdate, lineNearestRead (k), lineReach (k),
                                                     lines.size(), [this, k] (int firstBack, int count) {
                                                         lines.zeroBehindNewest (k, firstBack, count);
                                                     });
        allpassHistory[static_cast<size_t> (k)].ensure (elapsedSinceUpdate, allpassNearestRead (k), allpassReach (k),
                                                        allpasses.size(), [this, k] (int firstBack, int count) {
                                                            allpasses.zeroBehindNewest (k, firstBack, count);
                                                        });
    }
}

void FdnTank::update (const TankControl& newControl) noexcept
{
    // What follows from the settings alone is worked out again only when
    // they move; the rest runs on every control step.
    const bool settingsMoved = controlDerivedStale || ! sameSettings (newControl, control);
    controlDerivedStale = false;
    control = newControl;
    controlsResting = false;

    checkHealth();
    if (settingsMoved)
        updateSizeFactor();
    updateLineLengths();
    if (settingsMoved)
    {
        for (int k = 0; k < kLines; ++k)
            apTarget[k] = static_cast<float> (apLen[k]);
        updateAllpassCoefficients();
        bloomG1 = 0.55f * control.diffusion + 0.1f;
        bloomG2 = -(0.5f * control.diffusion + 0.1f);
        updateModulation();
        for (int j = 0; j < 6; ++j)
            bandWander[static_cast<size_t> (j)] = meanLengthWander (control.bandDecay[static_cast<size_t> (j)]);
    }
    keepReadableHistoryClean();
    // Every step, not only when settings move: the bands due after a move
    // are worked out one per step.
    updateBandStretch();
    resolveLinesWhoseAllpassMoved();
    resolveLinesWhoseReadTravelMoved();
    shelves.startWaitingSections();
    solver.update (
        cascades, control.bandDecay, effectiveSize, control.freeze, elapsedSinceUpdate,
        [this] (int line, Cascade::BandGains& targets)
        {
            solveTargetsFor (line, targets);
            allpassGainSolvedFor[line] = apGain[line];
            readTravelSolvedFor[line] = readTravel[line];
        },
        [this] (int line, const Solution& applied)
        {
            cascades[static_cast<size_t> (line)].applySolution (applied);
            shelves.load (line, cascades[static_cast<size_t> (line)], safeOverallGain (line, applied));
        });
    if (settingsMoved)
        updateBloomWeights();
    chooseReadMode();
    updateRegeneration();
    snapControlsOnce();
}

void FdnTank::snapControlsOnce() noexcept
{
    // A cleared tank has nothing to glide from.
    if (! snapControls)
        return;

    snapControls = false;
    excursionNow = excursion;
    noiseDepthNow = noiseDepth;
    bloomG1Now = bloomG1;
    bloomG2Now = bloomG2;
    bloomMixNow = bloomMix;
    std::copy (std::begin (apGain), std::end (apGain), apGainNow);
    std::copy (std::begin (tapGainL), std::end (tapGainL), tapGainNowL);
    std::copy (std::begin (tapGainR), std::end (tapGainR), tapGainNowR);
}

void FdnTank::updateRegeneration() noexcept
{
    RegenerationLayer::Settings settings;
    settings.active = control.regeneration.active;
    settings.send = control.regeneration.send;
    settings.feedback = control.regeneration.feedback;
    settings.tone = control.regeneration.tone;
    settings.interval = control.regeneration.interval;
    settings.freeze = control.freeze;
    settings.tankDecaySeconds = *std::max_element (control.bandDecay.begin(), control.bandDecay.end());

    double loopSamples = 0.0;
    for (int k = 0; k < kLines; ++k)
        loopSamples += static_cast<double> (baseLen[k]) * effectiveSize + apLen[k];
    settings.tankLoopSeconds = static_cast<float> (loopSamples / (kLines * sampleRate));

    const bool wasRunning = regenLayer.isRunning();
    regenLayer.update (settings);
    if (regenLayer.isRunning() && ! wasRunning)
        lastMean = meanOutput();
}

void FdnTank::checkHealth() noexcept
{
    const float regenOutput = regenLayer.output();
    shelves.flushTinyState();
    if (std::isfinite (meanOutput()) && std::isfinite (regenOutput) && shelves.stateIsFinite())
        return;

    clear();
    ++nonFiniteResets;
}

float FdnTank::midBandDecay() const noexcept
{
    // Band 2, 400 Hz to 1.2 kHz, sets the character of the whole tank.
    return std::max (control.bandDecay[2], kShortestBandDecay);
}

void FdnTank::updateSizeFactor() noexcept
{
    // Short decays shrink the network so at least four mean loop times fit
    // into the shortest band's decay; otherwise a short tail would sound like
    // a few echoes, and a band much shorter than the mid band would be gone
    // within a pass or two, leaving its T30 to the shape of the first echoes
    // (DECAY 0.3 to 1 s, random contours of 0.5 to 2: worst node median 8.9 %,
    // largest 64 % when fitted to the mid band; 6.0 % and 27 % now).
    float meanSeconds = 0.0f;
    for (int k = 0; k < kLines; ++k)
        meanSeconds += baseLen[k];
    meanSeconds = static_cast<float> (meanSeconds / (kLines * sampleRate));

    const float fitting = shortestBandDecay (control) / (4.0f * std::max (meanSeconds, 0.001f));
    effectiveSize = std::max (kMinSizeFactor, std::min (control.size, fitting));
}

void FdnTank::updateLineLengths() noexcept
{
    const bool holdLengths = control.freeze > kFreezeHoldsLengths;
    for (int k = 0; k < kLines; ++k)
    {
        if (xfade[k] < 1.0f)
            continue;

        const float wanted = holdLengths ? roundHalfAwayFromZero (activeLen[k]) : baseLen[k] * effectiveSize;
        const float length = std::max (4.0f, wanted);
        if (std::abs (length - requestedLen[k]) <= 0.25f)
            continue;

        requestedLen[k] = length;
        innerTarget[k] = innerTapFor (k, std::min (length, baseLen[k]));
        // A cleared line has nothing to glide or fade from.
        if (snapControls)
        {
            activeLen[k] = length;
            innerCurrent[k] = innerTarget[k];
            continue;
        }
        // Small changes glide; a glide over more than 32 samples would be
        // heard as a pitch sweep, so those crossfade instead.
        if (std::abs (length - activeLen[k]) > kCrossfadeThresholdSamples)
        {
            oldLen[k] = activeLen[k];
            activeLen[k] = length;
            xfade[k] = 0.0f;
            // The old read carries on where the line's read was.
            staleRead.copyLane (lineRead, k);
            innerOld[k] = innerCurrent[k];
            innerCurrent[k] = innerTarget[k];
        }
    }
}

void FdnTank::updateAllpassCoefficients() noexcept
{
    // Each allpass alone would decay in a quarter of the mid-band decay, so
    // its own ringing never outlasts the tail; diffusion caps its strength.
    // An allpass in a loop ripples the loop's delay across frequency, so the
    // modes at its peaks of delay decay slower than the band around them;
    // over a tail that falls 60 dB in half a second those few modes end up
    // tens of dB above the rest and ring through it (Room and Ambience at
    // DECAY 0.5 s: mode persistence 0.33). Below a second of decay the cap
    // shrinks with the decay, which keeps that lead of the slowest modes no
    // larger than a one-second tail gives them (0.22). The allpasses keep
    // their length when SIZE shrinks the lines, so below 100 % their ripple
    // is a larger share of each pass and the cap shrinks with the size too
    // (Room at SIZE 50 %, 1 s: its 245 Hz band rang 12 % long, now 2 %).
    constexpr double kFullDiffusionDecaySeconds = 1.0;
    const double decay = midBandDecay();
    const double quarterDecay = 0.25 * decay;
    const float cap = (0.45f * control.diffusion + 0.25f)
                    * static_cast<float> (std::min (1.0, decay / kFullDiffusionDecaySeconds))
                    * std::min (1.0f, effectiveSize);
    for (int k = 0; k < kLines; ++k)
    {
        const float g = static_cast<float> (std::pow (10.0, -3.0 * apLen[k] / (sampleRate * quarterDecay)));
        const float magnitude = std::min (g, cap);
        apGain[k] = (k % 2 == 0) ? magnitude : -magnitude;
    }
}

void FdnTank::updateModulation() noexcept
{
    const double rate = static_cast<double> (spaceTuning.modulationRateHz) * control.modRate;
    for (int k = 0; k < kLines; ++k)
    {
        // Spread the line rates so the lines never move in step.
        const double lineRate = rate * (1.0 + 0.11 * k);
        chorus.increment[k] = static_cast<float> (lineRate / sampleRate);
        const double wanderRate = std::max (0.01, lineRate);
        wander.hold[k] = std::max (1, static_cast<int> (sampleRate / wanderRate));
        wander.coefficient[k] = static_cast<float> (1.0 - std::exp (-2.0 * kTwoPi * wanderRate / sampleRate));
    }

    excursion = control.modDepth * modDepthSamples * (1.0f - control.freeze);
    noiseDepth = static_cast<float> (1.5 * control.era * sampleRate / 48000.0);
    noiseActive = noiseDepth > 0.0001f || noiseDepthNow > 0.0001f;

    // How far each read travels per sample on average: a sine of amplitude
    // A covers 4 A per cycle; the wander glides to a new uniform draw in
    // [-1, 1] once per hold, 2/3 of the way across on average. The era's
    // noise is left out: the top it takes is part of that era's darkening.
    for (int k = 0; k < kLines; ++k)
        readTravel[k] = spaceTuning.modulationKind == ModulationKind::chorus
                          ? static_cast<float> (sineReadTravel (excursion, chorus.increment[k]))
                          : (2.0f / 3.0f) * excursion / static_cast<float> (wander.hold[k]);
}

void FdnTank::solveTargetsFor (int k, Cascade::BandGains& targets) const noexcept
{
    // -60 dB over the decay time, spread over the passes that fit into it.
    // A pass takes the line's delay plus as long as the allpass holds the
    // band: read before write, each line delays by its length plus one.
    const double lineSamples = static_cast<double> (baseLen[k]) * solver.solvedScale() + 1.0;
    const auto& times = solver.solvedTimes();
    for (int j = 0; j < 6; ++j)
    {
        const auto band = nodeMeasurementBand (j, cascades[k].nodeOmegaOf (j));
        const double allpassSamples = schroederBandDelay (apLen[k] + 1, apGain[k], band.low, band.high);
        const double loopSamples = (lineSamples + allpassSamples) * bandStretches[j];
        const double lossDb = -60.0 * loopSamples / (sampleRate * std::max (times[j], kShortestBandDecay));
        // What the moving read already takes off the top is left out of the
        // cascade's share, which keeps at least half of the loss: the loop
        // stays below unity with the read standing still.
        const double readDb = allpassReadLossDb (cascades[k].nodeOmegaOf (j), sampleRate, readTravel[k]);
        targets[j] = static_cast<float> (std::min (lossDb - readDb, 0.5 * lossDb));
    }
}

void FdnTank::resolveLinesWhoseAllpassMoved() noexcept
{
    // DIFFUSION and the mid-band decay set the allpass gains, and with them
    // how long each band stays in a loop.
    constexpr float kTolerance = 0.005f;
    for (int k = 0; k < kLines; ++k)
        if (std::abs (apGain[k] - allpassGainSolvedFor[k]) > kTolerance)
            solver.invalidate (k);
}

void FdnTank::resolveLinesWhoseReadTravelMoved() noexcept
{
    // MOD DEPTH, MOD RATE and FREEZE set how often the reads cross into the
    // next pair of samples, and with it what the reads take off the top.
    for (int k = 0; k < kLines; ++k)
        if (readTravelMoved (readTravel[k], readTravelSolvedFor[k]))
            solver.invalidate (k);
}

void FdnTank::updateBandStretch() noexcept
{
    // The allpass gains and the size set the spread of loop delays; the
    // modulation and the band decays set how much of it a mode wanders over
    // while its band decays.
    bool moved = std::abs (effectiveSize - stretchSize) > 0.002f;
    for (int k = 0; k < kLines && ! moved; ++k)
        moved = std::abs (apGain[k] - stretchGain[k]) > 0.005f;
    for (int j = 0; j < 6 && ! moved; ++j)
        moved = std::abs (bandWander[j] - stretchWander[j]) > 0.02 * stretchWander[j] + 1.0e-6;
    if (moved)
    {
        stretchSize = effectiveSize;
        stretchWander = bandWander;
        std::copy (std::begin (apGain), std::end (apGain), stretchGain);
        bandStretches.restart();
    }

    // A band whose stretch moves has its lines solved again.
    if (bandStretches.refresh (! solver.hasSolved(), [this] (int j, int points) { return bandStretchOf (j, points); }))
        for (int k = 0; k < kLines; ++k)
            solver.invalidate (k);
}

double FdnTank::meanLengthWander (double decaySeconds) const noexcept
{
    // A band's T30 is read from -5 to -35 dB, half its decay time. Within
    // that window a line's sine sweeps all of its range once the window
    // holds a cycle; the wander, a glide to a new draw per hold, moves on
    // average a third of a hold's share of its range per window.
    const double window = 0.5 * decaySeconds;
    double variance = 0.0;
    for (int k = 0; k < kLines; ++k)
    {
        if (spaceTuning.modulationKind == ModulationKind::chorus)
            variance += sineWanderVariance (excursion, chorus.increment[k], window * sampleRate);
        else
        {
            const double seen = std::min (1.0, window * sampleRate / (3.0 * wander.hold[k]));
            variance += excursion * excursion / 3.0 * seen;
        }
    }
    // The lines move independently; a mode hears their mean.
    return std::sqrt (variance) / kLines;
}

double FdnTank::bandStretchOf (int j, int points) const noexcept
{
    // A mode of the network circulates through every line, so what counts is
    // the delay of all eight lines together at each frequency of the band.
    const auto band = nodeMeasurementBand (j, cascades[0].nodeOmegaOf (j));
    double solved = 0.0, lineSamples = 0.0;
    for (int k = 0; k < kLines; ++k)
    {
        lineSamples += baseLen[k] * stretchSize + 1.0;
        solved += baseLen[k] * stretchSize + 1.0 + schroederBandDelay (apLen[k] + 1, stretchGain[k], band.low, band.high);
    }

    // The modulation moves each mode's frequency with the mean length of
    // the lines it circulates through.
    const double spread = std::sqrt (band.low * band.high) * stretchWander[static_cast<size_t> (j)] / (solved / kLines);
    const double step = (band.high - band.low) / points;
    double delays[BandStretches::kMostPoints];
    wanderedLoopDelays<BandStretches::kMostPoints> (band.low + 0.5 * step, spread, *std::max_element (apLen, apLen + kLines) + 1,
                                                    points, delays,
                                                    [&] (double omegaFirst, double* loop) {
                                                        std::fill (loop, loop + points, lineSamples);
                                                        for (int k = 0; k < kLines; ++k)
                                                            addSchroederDelays (apLen[k] + 1, stretchGain[k], omegaFirst, step,
                                                                                points, loop);
                                                    });
    return bandT30Stretch (delays, points, solved);
}

float FdnTank::safeOverallGain (int k, const Solution& applied) const noexcept
{
    // The applied gain is proven safe; when the whole-range bound leaves
    // headroom above it, the per-sample gain glide may start that much higher.
    const double headroomDb = -cascades[k].wholeRangeBoundDb (applied);
    const float gain = cascades[k].overallLinearGain();
    return headroomDb > 0.0 ? gain * static_cast<float> (std::pow (10.0, headroomDb / 20.0)) : gain;
}

void FdnTank::updateBloomWeights() noexcept
{
    // Low bloom favours the short lines (early density), high bloom the long
    // ones (a late swell).
    const float b = control.bloom;
    const float weights[kLines] = { 1.15f - 0.35f * b, 1.1f - 0.25f * b, 1.05f - 0.15f * b, 1.0f - 0.05f * b,
                                    0.95f + 0.05f * b, 0.9f + 0.15f * b,  0.85f + 0.25f * b, 0.8f + 0.35f * b };
    // The inner taps add their energy: the sum keeps the level.
    const float norm = 1.0f / std::sqrt (1.0f + innerShare * innerShare);
    for (int k = 0; k < kLines; ++k)
    {
        lineGain[k] = weights[k];
        tapGainL[k] = 0.4f * norm * weights[k] * fdn_detail::kTapL[k];
        tapGainR[k] = 0.4f * norm * weights[k] * fdn_detail::kTapR[k];
    }
    bloomMix = 0.85f * b * smearThatFits (control);
}

float FdnTank::smearThatFits (const TankControl& control) noexcept
{
    // A diffuser smears what enters over about a tenth of a second; a band
    // that falls 35 dB in not much more than that takes the smear for its
    // decay (the bloom's: Room at DECAY 0.33 s, 5.3 kHz 21 % long; the input
    // diffusers': Chamber at 0.195 s, 2 kHz 14.5 %, 4.5 % without them), so
    // the smear fades out as the shortest band falls below 0.4 s.
    const float fits = std::min (1.0f, shortestBandDecay (control) / kSmearFadeBelowSeconds);
    return fits * fits;
}

void FdnTank::chooseReadMode() noexcept
{
    frozen = control.freeze > kFreezeStopsMotion;
    bool anyFading = false;
    bool allpassesSettled = true;
    innerIntegerReads = true;
    for (int k = 0; k < kLines; ++k)
    {
        innerIntegerReads = innerIntegerReads && innerCurrent[k] == innerTarget[k];
        anyFading = anyFading || xfade[k] < 1.0f;
        frozenDelay[k] = std::max (1, static_cast<int> (activeLen[k]));
        apIntegerDelay[k] = std::max (1, static_cast<int> (apCurrent[k]));
        allpassesSettled = allpassesSettled && apCurrent[k] == apTarget[k];
        holdLine[k] = (frozen && xfade[k] >= 1.0f) ? 1.0f : 0.0f;
    }
    readMode = anyFading ? ReadMode::crossfading : (frozen ? ReadMode::frozen : ReadMode::gliding);
    allpassIntegerReads = frozen || allpassesSettled;
}

} // namespace nimb::dsp

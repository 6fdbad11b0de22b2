#pragma once

#include "engine/primitives/AllpassFractionalRead.h"
#include "engine/primitives/CleanHistory.h"
#include "engine/decay/DecaySolver.h"
#include "engine/primitives/DelayLine.h"
#include "engine/primitives/FastSine.h"
#include "engine/spaces/RegenerationLayer.h"
#include "engine/primitives/Lanes8.h"
#include "engine/decay/ShelfCascade.h"
#include "engine/decay/BandStretches.h"
#include "engine/spaces/SpaceTunings.h"
#include "engine/spaces/TankControl.h"
#include "engine/primitives/VectorClones.h"
#include "engine/primitives/Xorshift.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <cmath>
#include <cstdint>

namespace nimb::dsp
{

// Eight-line feedback delay network: each line is a modulated delay followed
// in its feedback path by a Schroeder allpass and a six-band shelf cascade
// that sets its loss per pass, mixed back through an 8 x 8 Hadamard matrix.
// Configured once per control step by update(); processSample() only
// advances state, for at most the samples between updates given to prepare():
// the lines' stale history is cleaned that far ahead of the reads.
class FdnTank
{
public:
    static constexpr int kLines = 8;
    using Cascade = ShelfCascade<6>;
    using Solution = Cascade::Solution;

    FdnTank() noexcept;

    // Allocates: sizes every line for the rate, then loads the Hall tuning.
    // update() runs at least every samplesBetweenUpdates samples.
    void prepare (double sampleRate, int samplesBetweenUpdates);
    void setSpace (int space) noexcept;
    void update (const TankControl& control) noexcept;
    NIMB_INLINE_IN_CLONES void processSample (float inL, float inR, float& outL, float& outR) noexcept;
    // Zeroes what the tank holds; its modulation and the regeneration
    // grains run on.
    void clear() noexcept;
    // Stands in for n samples of silence into a tank that holds nothing:
    // the modulation, the era noise and the regeneration grains move on
    // exactly as processing them would have moved them, so a tank sounds the
    // same whether or not it was skipped.
    void advanceClocks (int n) noexcept;

    // How much of a diffuser's smear a tail with these band decays keeps, 0
    // to 1: the bloom's diffusers inside the tank and the input diffusers in
    // front of it.
    static float smearThatFits (const TankControl& control) noexcept;

    // Inspection and diagnostics.
    const Cascade& cascade (int line) const noexcept { return cascades[line]; }
    const Solution& appliedSolution (int line) const noexcept { return solver.applied (line); }
    const SpaceTuning& tuning() const noexcept { return spaceTuning; }
    float sizeFactor() const noexcept { return effectiveSize; }
    float lineLength (int line) const noexcept { return activeLen[line]; }
    float meanOutput() const noexcept { return lanes::sum (lanes::load (lastLineOutput)) * 0.125f; }
    int solverFallbackCount() const noexcept { return solver.fallbackCount(); }
    float solvedMiss (int path) const noexcept { return solver.solvedMiss (path); }
    int nonFiniteResetCount() const noexcept { return nonFiniteResets; }
    int glideCutCount() const noexcept { return solver.glideCutCount(); }
    const RegenerationLayer& regeneration() const noexcept { return regenLayer; }

private:
    // Eight slowly gliding random sources (sample-and-hold of a 32-bit
    // xorshift, smoothed by a one-pole), advanced together without branches.
    struct RandomSources
    {
        std::uint32_t state[kLines] {};
        std::int32_t hold[kLines] {};
        std::int32_t countdown[kLines] {};
        float coefficient[kLines] {};
        float current[kLines] {};
        float target[kLines] {};

        static std::uint32_t nextState (std::uint32_t s) noexcept { return xorshift32 (s); }

        static float valueOf (std::uint32_t s) noexcept
        {
            return static_cast<float> (static_cast<std::int32_t> (s & 0xFFFFFFu)) * (1.0f / 8388607.0f) - 1.0f;
        }

        void start (int line, std::uint32_t seed, int holdSamples, float smoothing) noexcept;
        void advance() noexcept;
        // n steps of advance() at the cost of the draws in them.
        void advanceBy (int n) noexcept;

    private:
        // The share of the gap to the target the one-pole leaves after `stretch` samples. The last one
        // asked for is kept per line: silence asks for the same stretches block after block.
        float shareLeftAfter (int line, int stretch) noexcept;
        float shareKeep[kLines] {};
        int shareStretch[kLines] {};
        float share[kLines] {};
    };

    struct ChorusSources
    {
        float phase[kLines] {};
        float increment[kLines] {};

        lanes::F8 step() noexcept;
        lanes::F8 advance() noexcept;
        // n steps, as processSample() takes them.
        void advanceBy (int n) noexcept;
    };

    enum class ReadMode
    {
        gliding,     // lengths creep towards their targets, modulated cubic reads
        crossfading, // at least one line fades from an old length to a new one
        frozen       // lengths and modulation stand still, integer reads
    };

    // Block-rate configuration, in the order update() runs it.
    void checkHealth() noexcept;
    void updateSizeFactor() noexcept;
    void updateLineLengths() noexcept;
    void updateAllpassCoefficients() noexcept;
    void updateModulation() noexcept;
    void keepReadableHistoryClean() noexcept;
    float safeOverallGain (int line, const Solution& applied) const noexcept;
    void updateBloomWeights() noexcept;
    void chooseReadMode() noexcept;
    void updateRegeneration() noexcept;
    void snapControlsOnce() noexcept;
    NIMB_INLINE_IN_CLONES void glideControls() noexcept;

    float midBandDecay() const noexcept;
    void solveTargetsFor (int line, Cascade::BandGains& targets) const noexcept;
    void resolveLinesWhoseAllpassMoved() noexcept;
    void resolveLinesWhoseReadTravelMoved() noexcept;
    void updateBandStretch() noexcept;
    double bandStretchOf (int band, int points) const noexcept;
    double meanLengthWander (double decaySeconds) const noexcept;
    int lineReach (int line) const noexcept;
    int lineNearestRead (int line) const noexcept;
    int allpassReach (int line) const noexcept;
    int allpassNearestRead (int line) const noexcept;
    float modulationReach() const noexcept;

    // Per-sample stages.
    lanes::F8 bloomInjection (float inL, float inR) noexcept;
    lanes::F8 modulationOffsets() noexcept;
    lanes::F8 readLines() noexcept;
    NIMB_INLINE_IN_CLONES static lanes::F8 glideReadTowardsTarget (float* current, const float* target) noexcept;
    lanes::F8 readInnerTaps() noexcept;
    void writeLines (lanes::F8 injection, lanes::F8 feedback, float regen) noexcept;

    double sampleRate = 48000.0;
    SpaceTuning spaceTuning;
    TankControl control;

    DelayLineBank<kLines> lines;
    DelayLineBank<kLines> allpasses;
    // The lines' fractional reads, and the reads at the old lengths while
    // lines crossfade.
    AllpassReadLanes lineRead, staleRead;
    // The history of each line known to be written since the last clear or
    // zeroed after it (see clear()).
    std::array<CleanHistory, kLines> lineHistory;
    std::array<CleanHistory, kLines> allpassHistory;
    // Samples a read may move towards the newest one before the next update.
    int updateHorizon = 64;
    int samplesSinceUpdate = 0;
    int elapsedSinceUpdate = 0; // samples the last block processed

    std::array<Cascade, kLines> cascades;
    ShelfLanes<kLines> shelves;

    int apLen[kLines] {};
    float apTarget[kLines] {}, apCurrent[kLines] {};
    float apGain[kLines] {};
    std::int32_t apIntegerDelay[kLines] {};
    // Frozen, or every allpass at its target length: reads land on whole
    // samples, where the cubic read would return the sample itself.
    bool allpassIntegerReads = true;

    float baseLen[kLines] {}, activeLen[kLines] {}, requestedLen[kLines] {}, oldLen[kLines] {};
    float xfade[kLines] {};
    float xfadeInc = 1.0f / (0.06f * 48000.0f);
    float maxReadDelay = 4.0f;
    std::int32_t frozenDelay[kLines] {};
    float holdLine[kLines] {}; // 1 for lines that stand still while a frozen block crossfades others
    ReadMode readMode = ReadMode::gliding;
    bool frozen = false;

    RandomSources wander;
    ChorusSources chorus;
    RandomSources eraNoise;
    float modDepthSamples = 7.0f;
    float excursion = 0.0f;
    float noiseDepth = 0.0f;
    bool noiseActive = false;

    // Two Schroeder allpasses in series: the bloom's diffuser of one side.
    struct BloomDiffuser
    {
        DelayLine first, second;
        int firstLength = 3, secondLength = 3;

        void prepare (int firstSamples, int secondSamples);
        void clear() noexcept;
        NIMB_INLINE_IN_CLONES float process (float x, float g1, float g2) noexcept;
    };
    // Each side diffused on its own: a mono sum fed every line the same
    // signal, and at high BLOOM the small spaces' tails lost the left/right
    // independence the input diffusers give them (mode persistence of the
    // Room at BLOOM 100: 0.53, with the sides apart 0.3).
    BloomDiffuser bloomLeft, bloomRight;
    float bloomG1 = 0.0f, bloomG2 = 0.0f, bloomMix = 0.0f;

    // The block's settings above are targets; the per-sample loop glides
    // these copies towards them (5 ms), so moving MOD DEPTH, DIFFUSION,
    // BLOOM or ERA never steps the signal.
    float excursionNow = 0.0f, noiseDepthNow = 0.0f;
    float bloomG1Now = 0.0f, bloomG2Now = 0.0f, bloomMixNow = 0.0f;
    float apGainNow[kLines] {}, tapGainNowL[kLines] {}, tapGainNowR[kLines] {};
    float controlGlide = 1.0f;
    // No glide step would change any of the copies above (see glideControls()).
    bool controlsResting = false;
    bool snapControls = true;
    // Set when the space changes: everything derived from the settings is stale.
    bool controlDerivedStale = true;

    float lineGain[kLines] {};
    float tapGainL[kLines] {}, tapGainR[kLines] {};
    // Taps inside the lines (see readInnerTaps()): each line then sounds
    // twice per pass, so the late field thickens sooner. Where each tap
    // stands, the whole sample it heads for, and where a fading line's tap
    // stood before the fade.
    float innerShare = 0.0f;
    float innerCurrent[kLines] {}, innerTarget[kLines] {}, innerOld[kLines] {};
    // Every inner tap on its target: whole-sample reads.
    bool innerIntegerReads = true;
    // Each line's crossfade weight of the current sample, which its inner
    // tap follows.
    float fadeWeight[kLines] {};

    DecaySolver<kLines> solver;
    float allpassGainSolvedFor[kLines] {};
    // How far each line's read moves per sample on average, and what the
    // line's loss was solved for.
    float readTravel[kLines] {};
    float readTravelSolvedFor[kLines] {};
    // The bands' T30 stretch, and the size and allpass gains it follows.
    BandStretches bandStretches;
    float stretchSize = -1.0f;
    float stretchGain[kLines] {};
    // How far the lines' mean length wanders while each band decays (see
    // meanLengthWander()), now and as the stretches were worked out for.
    std::array<double, 6> bandWander {}, stretchWander {};
    int nonFiniteResets = 0;

    float effectiveSize = 1.0f;
    // The lines' outputs of the latest sample, for the health check.
    float lastLineOutput[kLines] {};

    RegenerationLayer regenLayer;
    float lastMean = 0.0f; // kept only while the layer runs
};

//==============================================================================
namespace fdn_detail
{
constexpr float kTapL[8] = { +1.0f, -1.0f, -1.0f, +1.0f, +1.0f, -1.0f, -1.0f, +1.0f };
constexpr float kTapR[8] = { +1.0f, +1.0f, -1.0f, -1.0f, -1.0f, -1.0f, +1.0f, +1.0f };
constexpr float kRegenInj[8] = { +0.35f, -0.35f, +0.35f, -0.35f, +0.35f, -0.35f, +0.35f, -0.35f };
constexpr float kTiny = 1e-20f;

NIMB_INLINE_IN_CLONES float flushTiny (float x) noexcept
{
    return std::abs (x) < kTiny ? 0.0f : x;
}

} // namespace fdn_detail

NIMB_INLINE_IN_CLONES void FdnTank::RandomSources::advance() noexcept
{
    // Selects are written as masks so the eight sources advance as vectors.
    for (int k = 0; k < kLines; ++k)
    {
        const std::int32_t reload = -static_cast<std::int32_t> (countdown[k] <= 1);
        const std::uint32_t reloadBits = static_cast<std::uint32_t> (reload);
        const std::uint32_t next = nextState (state[k]);
        countdown[k] = (hold[k] & reload) | ((countdown[k] - 1) & ~reload);
        state[k] = (next & reloadBits) | (state[k] & ~reloadBits);
        const float drawn = valueOf (next);
        target[k] += (drawn - target[k]) * static_cast<float> (reload & 1);
        current[k] += (target[k] - current[k]) * coefficient[k];
    }
}

inline float FdnTank::RandomSources::shareLeftAfter (int line, int stretch) noexcept
{
    const float keep = 1.0f - coefficient[line];
    if (keep != shareKeep[line] || stretch != shareStretch[line])
    {
        shareKeep[line] = keep;
        shareStretch[line] = stretch;
        share[line] = std::pow (keep, static_cast<float> (stretch));
    }
    return share[line];
}

inline void FdnTank::RandomSources::advanceBy (int n) noexcept
{
    // Between draws the target holds and the one-pole closes the same share of
    // the gap every sample, so a stretch of m samples leaves (1 - c)^m of it;
    // only the draws themselves are stepped.
    for (int k = 0; k < kLines; ++k)
    {
        for (int left = n; left > 0;)
        {
            if (countdown[k] <= 1)
            {
                state[k] = nextState (state[k]);
                target[k] = valueOf (state[k]);
                countdown[k] = hold[k];
                current[k] += (target[k] - current[k]) * coefficient[k];
                --left;
                continue;
            }

            const int stretch = std::min (left, countdown[k] - 1);
            current[k] = target[k] + (current[k] - target[k]) * shareLeftAfter (k, stretch);
            countdown[k] -= stretch;
            left -= stretch;
        }
    }
}

inline void FdnTank::ChorusSources::advanceBy (int n) noexcept
{
    // Stepped as processSample() steps them, in the same single precision: a
    // closed form drifts from the steps by a thousandth of a turn in seconds,
    // and a tank that slept would then no longer sound as one that ran.
    for (int i = 0; i < n; ++i)
        (void) step();
}

NIMB_INLINE_IN_CLONES lanes::F8 FdnTank::ChorusSources::step() noexcept
{
    const lanes::F8 p = lanes::load (phase) + lanes::load (increment);
    const lanes::F8 wrapped = p >= 1.0f ? p - 1.0f : p;
    lanes::store (phase, wrapped);
    return wrapped;
}

NIMB_INLINE_IN_CLONES lanes::F8 FdnTank::ChorusSources::advance() noexcept
{
    return sineOfTurns (step());
}

NIMB_INLINE_IN_CLONES float FdnTank::BloomDiffuser::process (float x, float g1, float g2) noexcept
{
    const float v1 = first.read (firstLength);
    const float w1 = fdn_detail::flushTiny (x + g1 * v1);
    first.write (w1);
    const float y1 = v1 - g1 * w1;

    const float v2 = second.read (secondLength);
    const float w2 = fdn_detail::flushTiny (y1 + g2 * v2);
    second.write (w2);
    return v2 - g2 * w2;
}

NIMB_INLINE_IN_CLONES lanes::F8 FdnTank::bloomInjection (float inL, float inR) noexcept
{
    const float yL = bloomLeft.process (inL, bloomG1Now, bloomG2Now);
    const float yR = bloomRight.process (inR, bloomG1Now, bloomG2Now);

    // The left side feeds lines 0 to 3 with alternating signs, the right
    // side lines 4 to 7 in sign pairs. The diffused signal joins each line
    // with the same sign as the dry one on half of them and the opposite
    // sign on the other half: a dry signal plus its allpassed copy is a comb,
    // x + AP(x) on one half and x - AP(x) on the other are complementary
    // combs whose powers add up flat, so no fixed set of frequencies is
    // stamped on everything that enters the tank. One shared sign made the
    // few modes of the small spaces ring through the whole tail.
    const float dry = 1.0f - bloomMixNow;
    const lanes::F8 leftSigns { 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    const lanes::F8 rightSigns { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, -1.0f, -1.0f };
    const lanes::F8 diffusedLeftSigns { 1.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    const lanes::F8 diffusedRightSigns { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f, -1.0f };
    return leftSigns * (inL * dry) + rightSigns * (inR * dry) + diffusedLeftSigns * (yL * bloomMixNow)
         + diffusedRightSigns * (yR * bloomMixNow);
}

NIMB_INLINE_IN_CLONES lanes::F8 FdnTank::modulationOffsets() noexcept
{
    lanes::F8 source;
    if (spaceTuning.modulationKind == ModulationKind::chorus)
    {
        source = chorus.advance();
    }
    else
    {
        wander.advance();
        source = lanes::load (wander.current);
    }

    lanes::F8 m = excursionNow * source;
    if (noiseActive)
    {
        eraNoise.advance();
        m += noiseDepthNow * lanes::load (eraNoise.current);
    }
    return m;
}

NIMB_INLINE_IN_CLONES lanes::F8 FdnTank::readLines() noexcept
{
    if (readMode == ReadMode::frozen)
        return lineRead.hold (lines.read (lanes::load (frozenDelay)));

    const lanes::F8 m = modulationOffsets();
    const lanes::F8 one = lanes::splat (1.0f);
    const lanes::F8 longest = lanes::splat (maxReadDelay);
    const lanes::F8 glideLimit = lanes::splat (0.02f);
    const lanes::F8 requested = lanes::load (requestedLen);
    lanes::F8 active = lanes::load (activeLen);

    if (readMode == ReadMode::crossfading)
    {
        const lanes::F8 s = lanes::load (xfade);
        lanes::store (xfade, lanes::minOf (s + xfadeInc, one));
        const lanes::F8 weight = (3.0f - 2.0f * s) * s * s;
        lanes::store (fadeWeight, weight);
        const lanes::F8 hold = lanes::load (holdLine);
        const lanes::F8 live = 1.0f - hold;
        // A fading line has reached its requested length, so only the
        // others actually glide here.
        active += live * lanes::clampOf (requested - active, -glideLimit, glideLimit);
        lanes::store (activeLen, active);
        const lanes::F8 fresh = hold * lanes::toFloat (lanes::load (frozenDelay)) + live * (active + m);
        const lanes::F8 delay = lanes::clampOf (fresh, one, longest);
        const lanes::F8 oldDelay = lanes::clampOf (lanes::load (oldLen) + m, one, longest);
        const lanes::F8 o = lineRead.read (lines, delay);
        const lanes::F8 stale = staleRead.read (lines, oldDelay);
        return stale + (o - stale) * weight;
    }

    active += lanes::clampOf (requested - active, -glideLimit, glideLimit);
    lanes::store (activeLen, active);
    return lineRead.read (lines, lanes::clampOf (active + m, one, longest));
}

// Moves eight read positions a fiftieth of a sample towards their targets
// and returns where they now stand: slow enough that a moving read never
// bends the pitch audibly.
NIMB_INLINE_IN_CLONES lanes::F8 FdnTank::glideReadTowardsTarget (float* current, const float* target) noexcept
{
    const lanes::F8 glideLimit = lanes::splat (0.02f);
    lanes::F8 now = lanes::load (current);
    now += lanes::clampOf (lanes::load (target) - now, -glideLimit, glideLimit);
    lanes::store (current, now);
    return now;
}

NIMB_INLINE_IN_CLONES lanes::F8 FdnTank::readInnerTaps() noexcept
{
    // Like the allpasses: whole-sample reads at rest, a glide of cubic
    // reads towards a moved target, and a fading line's tap fades with it
    // from where it stood.
    lanes::F8 fresh;
    if (innerIntegerReads)
    {
        fresh = lines.read (lanes::truncateToInt (lanes::load (innerCurrent)));
    }
    else
    {
        fresh = lines.readCubic (glideReadTowardsTarget (innerCurrent, innerTarget));
    }
    if (readMode != ReadMode::crossfading)
        return fresh;
    const lanes::F8 stale = lines.readCubic (lanes::load (innerOld));
    return stale + (fresh - stale) * lanes::load (fadeWeight);
}

NIMB_INLINE_IN_CLONES void FdnTank::writeLines (lanes::F8 injection, lanes::F8 feedback, float regen) noexcept
{
    lanes::F8 v;
    if (allpassIntegerReads)
    {
        v = allpasses.read (lanes::load (apIntegerDelay));
    }
    else
    {
        v = allpasses.readCubic (lanes::maxOf (glideReadTowardsTarget (apCurrent, apTarget), lanes::splat (1.0f)));
    }

    const lanes::F8 g = lanes::load (apGainNow);
    const lanes::F8 w = lanes::flushTiny (lanes::load (fdn_detail::kRegenInj) * (0.7f * regen) + 0.35f * injection
                                          + feedback + g * v);
    allpasses.write (w);

    const lanes::F8 x = shelves.process (v - g * w);
    lines.write (lanes::flushTiny (x));
}

NIMB_INLINE_IN_CLONES void FdnTank::glideControls() noexcept
{
    if (controlsResting)
        return;

    // A one-pole glide comes to rest a few ulps short of its target, where a
    // step no longer changes it; from then on, until update() moves a target,
    // every step would leave every copy as it is.
    const float k = controlGlide;
    bool moved = false;
    for (auto [now, target] : { std::pair { &excursionNow, excursion }, std::pair { &noiseDepthNow, noiseDepth },
                                std::pair { &bloomG1Now, bloomG1 }, std::pair { &bloomG2Now, bloomG2 },
                                std::pair { &bloomMixNow, bloomMix } })
    {
        const float next = *now + (target - *now) * k;
        moved = moved || next != *now;
        *now = next;
    }
    lanes::I8 lanesMoved {};
    for (auto [now, target] : { std::pair { apGainNow, apGain }, std::pair { tapGainNowL, tapGainL },
                                std::pair { tapGainNowR, tapGainR } })
    {
        const lanes::F8 current = lanes::load (now);
        const lanes::F8 next = current + (lanes::load (target) - current) * k;
        lanesMoved |= next != current;
        lanes::store (now, next);
    }
    controlsResting = ! moved && ! lanes::anyLane (lanesMoved);
}

NIMB_INLINE_IN_CLONES void FdnTank::processSample (float inL, float inR, float& outL, float& outR) noexcept
{
    glideControls();
    const lanes::F8 injection = bloomInjection (inL, inR);

    // The regeneration layer of the Nimb space hears the lines' mean output
    // of the previous sample; its output goes into every line's feedback
    // input in writeLines().
    const bool regenerating = regenLayer.isRunning();
    const float regen = regenerating ? regenLayer.process (lastMean) : 0.0f;

    const lanes::F8 o = readLines();
    const lanes::F8 gainL = lanes::load (tapGainNowL), gainR = lanes::load (tapGainNowR);
    if (innerShare > 0.0f)
    {
        // The inner taps reach each side with the other side's signs.
        const lanes::F8 inner = innerShare * readInnerTaps();
        lanes::sumPair (o * gainL + inner * gainR, o * gainR + inner * gainL, outL, outR);
    }
    else
    {
        lanes::sumPair (o * gainL, o * gainR, outL, outR);
    }
    lanes::store (lastLineOutput, o);
    if (regenerating)
        lastMean = lanes::sum (o) * 0.125f;

    writeLines (injection, lanes::hadamard (o), regen);
    ++samplesSinceUpdate;
}

} // namespace nimb::dsp


#pragma once

#include "engine/primitives/AllpassFractionalRead.h"
#include "engine/primitives/DelayLine.h"
#include "engine/primitives/FastSine.h"
#include "engine/decay/DecaySolver.h"
#include "engine/spaces/TankControl.h"
#include "engine/primitives/FractionalDelayRead.h"
#include "engine/primitives/SchroederAllpass.h"
#include "engine/decay/ShelfCascade.h"
#include "engine/decay/BandStretches.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nimb::dsp
{

// The figure-of-eight plate tank published by Dattorro (1997): a band-limited
// mono input diffused by four allpasses feeds two cross-coupled halves, each
// a modulated allpass, a long delay, a decay-diffusion allpass and a second
// long delay; fourteen signed taps build the stereo output. The published
// scalar decay and damping are replaced by two shelf cascades per half, so
// every decay band dies away in its own time.
class PlateTank
{
public:
    using Cascade = ShelfCascade<6>;
    using Solution = Cascade::Solution;

    PlateTank() = default;
    // The output taps point at this object's own lines.
    PlateTank (const PlateTank&) = delete;
    PlateTank& operator= (const PlateTank&) = delete;

    // Allocates: sizes every line for the rate, including the modulated
    // allpasses' largest excursion at full MOD DEPTH.
    void prepare (double sampleRate);

    // Block setup from the engine's control record (band decays, diffusion,
    // modulation and freeze; size and bloom do not act on the plate).
    void update (const TankControl& control) noexcept;

    // x: the mono input, already scaled by the freeze input gain and the
    // engine's level for the plate.
    NIMB_INLINE_IN_CLONES void processSample (float x, float& outL, float& outR) noexcept;

    // Zeroes the lines and filter states; keeps oscillators and solver state.
    void clear() noexcept;

    // Stands in for n samples of silence into a plate that holds nothing:
    // the oscillators move on exactly as processing them would have moved
    // them, so the plate sounds the same whether or not it was skipped.
    void advanceClocks (int n) noexcept;

    const Cascade& cascade (int half) const noexcept { return cascades[half]; }
    const Solution& appliedSolution (int half) const noexcept { return solver.applied (half); }
    float loopLength (int half) const noexcept { return loopSamples[half]; }
    int solverFallbackCount() const noexcept { return solver.fallbackCount(); }
    float solvedMiss (int path) const noexcept { return solver.solvedMiss (path); }
    int glideCutCount() const noexcept { return solver.glideCutCount(); }
    int nonFiniteResetCount() const noexcept { return nonFiniteResets; }

private:
    struct TankAllpass
    {
        DelayLine line;
        int length = 3;
        // Set per block; the per-sample glide keeps DECAY and DIFFUSION from stepping the signal.
        float target = 0.0f, coefficient = 0.0f, glide = 1.0f;

        float passThrough (float x, float v) noexcept
        {
            coefficient += (target - coefficient) * glide;
            float w = x + coefficient * v;
            w = std::abs (w) < 1e-20f ? 0.0f : w;
            line.write (w);
            return v - coefficient * w;
        }
    };

    struct Half
    {
        TankAllpass modulated, diffusion;
        DelayLine first, second;
        int firstLength = 1, secondLength = 1;
        float maxModulatedDelay = 4.0f;
        AllpassRead fractionalRead;
        float phase = 0.0f, increment = 0.0f;
    };

    struct Tap
    {
        const DelayLine* line;
        int length;
        float gain;
    };

    NIMB_INLINE_IN_CLONES static void stepOscillator (Half& half) noexcept;
    NIMB_INLINE_IN_CLONES float modulatedRead (Half& half) noexcept;
    NIMB_INLINE_IN_CLONES void runHalf (Half& half, float x, float lossAOut) noexcept;

    void checkHealth() noexcept;
    void settleGlides() noexcept;
    void updateAllpassCoefficients() noexcept;
    void solveTargetsFor (int half, Cascade::BandGains& targets) const noexcept;
    void resolveHalvesWhoseAllpassesMoved() noexcept;
    double readTravel (int half) const noexcept;
    void updateBandStretch() noexcept;
    double bandStretchOf (int band, int points) const noexcept;
    double modeWander (double decaySeconds) const noexcept;
    // More frequencies per band than this do not bring the plate's nodes closer.
    static constexpr int kStretchPoints = 32;
    using StretchDelays = std::array<double, kStretchPoints>;
    // Adds one pass through a half at `points` frequencies from omegaFirst
    // in steps of omegaStep to delays.
    void addPassDelays (int half, double omegaFirst, double omegaStep, int points, StretchDelays& delays) const noexcept;
    void applyContour (int half, const Solution& applied) noexcept;
    void buildTaps() noexcept;

    double sampleRate = 48000.0;
    TankControl control;

    float inputCoefficient = 1.0f, inputState = 0.0f;
    SchroederAllpass inputDiffusers[4];
    Half halves[2];
    // Loss cascades A (lanes 0, 1) and B (lanes 2, 3) of halves 0 and 1.
    ShelfLanes<4> losses;
    Tap tapsL[7] {}, tapsR[7] {};

    float excursion = 0.0f;
    // Glides per sample towards excursion, so MOD DEPTH never steps the signal.
    float excursionNow = 0.0f, excursionGlide = 1.0f;
    float largestExcursion = 0.0f;
    bool frozen = false;
    float halfOut[2] {};

    // Decay solver; cascade B of each half shares cascade A's solution.
    std::array<Cascade, 2> cascades;
    float loopSamples[2] {};
    DecaySolver<2> solver;
    float gainsSolvedFor[2][2] {};
    double readTravelSolvedFor[2] {};
    // The bands' T30 stretch, and the allpass gains and excursion it follows.
    BandStretches bandStretches { kStretchPoints, kStretchPoints };
    float stretchGains[2][2] { { 2.0f, 2.0f }, { 2.0f, 2.0f } };
    float stretchExcursion = -1.0f;
    // How far a mode wanders, in samples of loop delay, while each band is
    // measured; and what the stretches were worked out for.
    std::array<double, 6> bandWander {}, stretchWander {};
    int samplesSinceUpdate = 0;
    int nonFiniteResets = 0;
};

//==============================================================================
NIMB_INLINE_IN_CLONES void PlateTank::stepOscillator (Half& half) noexcept
{
    const float p = half.phase + half.increment;
    half.phase = p - static_cast<float> (p >= 1.0f);
}

NIMB_INLINE_IN_CLONES float PlateTank::modulatedRead (Half& half) noexcept
{
    if (frozen)
        return half.fractionalRead.hold (half.modulated.line.read (half.modulated.length));

    stepOscillator (half);
    const float delay = static_cast<float> (half.modulated.length) + sineOfTurns (half.phase) * excursionNow;
    return half.fractionalRead.read (half.modulated.line, std::clamp (delay, 1.0f, half.maxModulatedDelay));
}

// One half from its input to its two delays. The losses it passes through
// have already run on the samples leaving its delays (lossOut).
NIMB_INLINE_IN_CLONES void PlateTank::runHalf (Half& half, float x, float lossAOut) noexcept
{
    half.first.write (half.modulated.passThrough (x, modulatedRead (half)));
    half.second.write (half.diffusion.passThrough (lossAOut, half.diffusion.line.read (half.diffusion.length)));
}

NIMB_INLINE_IN_CLONES void PlateTank::processSample (float x, float& outL, float& outR) noexcept
{
    excursionNow += (excursion - excursionNow) * excursionGlide;
    inputState += (x - inputState) * inputCoefficient;
    float d = inputState;
    for (auto& diffuser : inputDiffusers)
        d = diffuser.process (d);

    // Every loss cascade filters a sample leaving a delay line, written long
    // before this one, so the four run side by side: lanes 0 and 1 after the
    // halves' first delays, lanes 2 and 3 after their second delays.
    float loss[4] = { halves[0].first.behindNewest (halves[0].firstLength - 1),
                      halves[1].first.behindNewest (halves[1].firstLength - 1),
                      halves[0].second.behindNewest (halves[0].secondLength - 1),
                      halves[1].second.behindNewest (halves[1].secondLength - 1) };
    losses.process (loss);

    // Half 0 hears half 1's previous output; half 1 hears half 0's new one.
    const float previousHalf1 = halfOut[1];
    halfOut[0] = std::abs (loss[2]) < 1e-20f ? 0.0f : loss[2];
    halfOut[1] = std::abs (loss[3]) < 1e-20f ? 0.0f : loss[3];
    runHalf (halves[0], d + previousHalf1, loss[0]);
    runHalf (halves[1], d + halfOut[0], loss[1]);

    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < 7; ++i)
    {
        left += tapsL[i].gain * tapsL[i].line->behindNewest (tapsL[i].length);
        right += tapsR[i].gain * tapsR[i].line->behindNewest (tapsR[i].length);
    }
    outL = left;
    outR = right;
    ++samplesSinceUpdate;
}

} // namespace nimb::dsp

#pragma once

#include "DelayLine.h"
#include "ShelfCascade.h"
#include "SpaceTunings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace nimb::dsp
{

// Eight-line feedback delay network: each line is a modulated delay followed
// in its feedback path by a Schroeder allpass and a six-band shelf cascade
// that sets its loss per pass, mixed back through an 8 x 8 Hadamard matrix.
// Configured once per block by update(); processSample() only advances state.
class FdnTank
{
public:
    static constexpr int kLines = 8;
    using Cascade = ShelfCascade<6>;
    using Solution = Cascade::Solution;

    // Built once per block by the engine and handed to both tanks.
    struct Control
    {
        std::array<float, 6> bandDecay { 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f }; // seconds, decay x band ratio
        float size = 1.0f;       // 0.5 to 2
        float diffusion = 0.75f; // 0 to 1
        float modRate = 1.0f;    // 1 at the parameter's default
        float modDepth = 1.0f;   // 1 at the parameter's default
        float freeze = 0.0f;     // the processor's freeze ramp, 0 to 1
        float bloom = 0.0f;      // 0 to 1
        float era = 0.0f;        // 0 modern, 0.5 classic, 1 vintage
        // Regeneration layer of the Nimb space; carried through unchanged.
        bool isNimb = false;
        float regenSend = 0.0f;
        float regenFeedback = 0.0f;
        float regenTone = 0.0f;
        int interval = 0;
    };

    FdnTank() noexcept;

    // Allocates: sizes every line for the rate, then loads the Hall tuning.
    void prepare (double sampleRate);
    void setSpace (int space) noexcept;
    void update (const Control& control) noexcept;
    inline void processSample (float inL, float inR, float& outL, float& outR) noexcept;
    void clear() noexcept;

    // Inspection and diagnostics.
    const Cascade& cascade (int line) const noexcept { return cascades[line]; }
    const Solution& appliedSolution (int line) const noexcept { return appliedWithCut[line]; }
    const SpaceTuning& tuning() const noexcept { return spaceTuning; }
    float sizeFactor() const noexcept { return effectiveSize; }
    float lineLength (int line) const noexcept { return activeLen[line]; }
    float meanOutput() const noexcept { return meanOut; }
    int solverFallbackCount() const noexcept { return solverFallbacks; }
    int nonFiniteResetCount() const noexcept { return nonFiniteResets; }
    int glideCutCount() const noexcept { return glideCuts; }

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

        static std::uint32_t nextState (std::uint32_t s) noexcept
        {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            return s;
        }

        static float valueOf (std::uint32_t s) noexcept
        {
            return static_cast<float> (static_cast<std::int32_t> (s & 0xFFFFFFu)) * (1.0f / 8388607.0f) - 1.0f;
        }

        void start (int line, std::uint32_t seed, int holdSamples, float smoothing) noexcept;
        void advance() noexcept;
    };

    struct ChorusSources
    {
        float phase[kLines] {};
        float increment[kLines] {};

        void advance (float (&out)[kLines]) noexcept;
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
    void scheduleDecaySolves() noexcept;
    int solveBudget() const noexcept;
    void holdUnsolvedLinesAtFlatLoss() noexcept;
    void applySmoothedSolutions (bool first) noexcept;
    void stepSmoothing (int line) noexcept;
    float safeOverallGain (int line, const Solution& applied) const noexcept;
    void updateBloomWeights() noexcept;
    void chooseReadMode() noexcept;

    float midBandDecay() const noexcept;
    void solveTargetsFor (int line, Cascade::BandGains& targets) const noexcept;
    int lineReach (int line) const noexcept;
    int allpassReach (int line) const noexcept;

    // Per-sample stages.
    void bloomInjection (float inL, float inR, float (&injection)[kLines]) noexcept;
    void modulationOffsets (float (&m)[kLines]) noexcept;
    void readLines (float (&o)[kLines]) noexcept;
    void writeLines (const float (&injection)[kLines], const float (&feedback)[kLines], float regen) noexcept;

    double sampleRate = 48000.0;
    SpaceTuning spaceTuning;
    Control control;

    DelayLineBank<kLines> lines;
    DelayLineBank<kLines> allpasses;
    // How many of the most recent samples of each line are known to be
    // either written since the last clear or zeroed by it (see clear()).
    std::array<int, kLines> lineCleanSpan {};
    std::array<int, kLines> allpassCleanSpan {};
    int samplesSinceUpdate = 0;
    int elapsedSinceUpdate = 0; // samples the last block processed

    std::array<Cascade, kLines> cascades;
    ShelfLanes<kLines> shelves;

    int apLen[kLines] {};
    float apTarget[kLines] {}, apCurrent[kLines] {};
    float apGain[kLines] {};
    int apIntegerDelay[kLines] {};
    // Frozen, or every allpass at its target length: reads land on whole
    // samples, where the cubic read would return the sample itself.
    bool allpassIntegerReads = true;

    float baseLen[kLines] {}, activeLen[kLines] {}, requestedLen[kLines] {}, oldLen[kLines] {};
    float xfade[kLines] {};
    float xfadeInc = 1.0f / (0.06f * 48000.0f);
    float maxReadDelay = 4.0f;
    int frozenDelay[kLines] {};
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

    DelayLine bloomA, bloomB;
    int bloomLenA = 3, bloomLenB = 3;
    float bloomG1 = 0.0f, bloomG2 = 0.0f, bloomMix = 0.0f;

    float lineGain[kLines] {};
    float tapGainL[kLines] {}, tapGainR[kLines] {};

    // Decay solver.
    std::array<float, 6> lastSolvedDecay {};
    float lastSolvedSize = -1.0f;
    bool solvedOnce = false;
    bool dirty[kLines] {}, retry[kLines] {};
    int cooldown[kLines] {};
    Solution solvedSolution[kLines] {}, smoothedSolution[kLines] {}, lastApplied[kLines] {};
    Solution appliedWithCut[kLines] {};
    float lastGlideCut[kLines] {};
    // False while the stored glide cut was taken during freeze (when no cut is
    // taken), so the first unfrozen block always computes a real one.
    bool glideCutValid[kLines] {};
    int roundRobinStart = 0;
    // The solver and the glide-cut analysis are paced in audio time, not in
    // blocks: a line steps its smoothing once its clock passes a tick, and a
    // block may solve only as many lines as its duration pays for. Tiny
    // blocks at high rates then spread the work instead of repeating it.
    int solverTick = 128;
    int smoothClock[kLines] {};
    int solverFallbacks = 0, nonFiniteResets = 0, glideCuts = 0;

    float effectiveSize = 1.0f;
    float meanOut = 0.0f;
};

//==============================================================================
namespace fdn_detail
{
constexpr float kTapL[8] = { +1.0f, -1.0f, -1.0f, +1.0f, +1.0f, -1.0f, -1.0f, +1.0f };
constexpr float kTapR[8] = { +1.0f, +1.0f, -1.0f, -1.0f, -1.0f, -1.0f, +1.0f, +1.0f };
constexpr float kRegenInj[8] = { +0.35f, -0.35f, +0.35f, -0.35f, +0.35f, -0.35f, +0.35f, -0.35f };
constexpr float kInverseSqrt8 = 0.35355338f;
constexpr float kTiny = 1e-20f;

inline float flushTiny (float x) noexcept
{
    return std::abs (x) < kTiny ? 0.0f : x;
}

// sin (2 pi p) for p in [0, 1), folded to a quarter turn and evaluated as an
// odd polynomial (error below 1e-7), so eight oscillators vectorise.
inline float sinOfTurns (float p) noexcept
{
    const float x = p - 0.5f; // sin (2 pi p) = -sin (2 pi x)
    const float a = std::abs (x);
    const float folded = std::min (a, 0.5f - a);
    const float u = 6.2831853f * folded;
    const float u2 = u * u;
    const float s = u * (1.0f + u2 * (-1.0f / 6.0f + u2 * (1.0f / 120.0f + u2 * (-1.0f / 5040.0f + u2 * (1.0f / 362880.0f + u2 * (-1.0f / 39916800.0f))))));
    return std::copysign (s, -x);
}

// Orthogonal mix, natural-order Hadamard: entry (i, j) is -1 to the number
// of bits set in i & j, scaled to keep energy.
inline void hadamard8 (const float (&in)[8], float (&out)[8]) noexcept
{
    float a[8], b[8];
    for (int i = 0; i < 8; i += 2)
    {
        a[i] = in[i] + in[i + 1];
        a[i + 1] = in[i] - in[i + 1];
    }
    for (int i : { 0, 1, 4, 5 })
    {
        b[i] = a[i] + a[i + 2];
        b[i + 2] = a[i] - a[i + 2];
    }
    for (int i = 0; i < 4; ++i)
    {
        out[i] = (b[i] + b[i + 4]) * kInverseSqrt8;
        out[i + 4] = (b[i] - b[i + 4]) * kInverseSqrt8;
    }
}
} // namespace fdn_detail

inline void FdnTank::RandomSources::advance() noexcept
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

inline void FdnTank::ChorusSources::advance (float (&out)[kLines]) noexcept
{
    for (int k = 0; k < kLines; ++k)
    {
        const float p = phase[k] + increment[k];
        phase[k] = p - static_cast<float> (p >= 1.0f);
        out[k] = fdn_detail::sinOfTurns (phase[k]);
    }
}

inline void FdnTank::bloomInjection (float inL, float inR, float (&injection)[kLines]) noexcept
{
    const float x = (inL + inR) * 0.5f;

    const float v1 = bloomA.read (bloomLenA);
    const float w1 = fdn_detail::flushTiny (x + bloomG1 * v1);
    bloomA.write (w1);
    const float y1 = v1 - bloomG1 * w1;

    const float v2 = bloomB.read (bloomLenB);
    const float w2 = fdn_detail::flushTiny (y1 + bloomG2 * v2);
    bloomB.write (w2);
    const float y = v2 - bloomG2 * w2;

    const float a = inL * (1.0f - bloomMix) + y * bloomMix;
    const float b = inR * (1.0f - bloomMix) + y * bloomMix;
    injection[0] = a;
    injection[1] = -a;
    injection[2] = a;
    injection[3] = -a;
    injection[4] = b;
    injection[5] = b;
    injection[6] = -b;
    injection[7] = -b;
}

inline void FdnTank::modulationOffsets (float (&m)[kLines]) noexcept
{
    float source[kLines];
    if (spaceTuning.modulationKind == ModulationKind::chorus)
    {
        chorus.advance (source);
    }
    else
    {
        wander.advance();
        for (int k = 0; k < kLines; ++k)
            source[k] = wander.current[k];
    }

    for (int k = 0; k < kLines; ++k)
        m[k] = excursion * source[k];

    if (noiseActive)
    {
        eraNoise.advance();
        for (int k = 0; k < kLines; ++k)
            m[k] += noiseDepth * eraNoise.current[k];
    }
}

inline void FdnTank::readLines (float (&o)[kLines]) noexcept
{
    if (readMode == ReadMode::frozen)
    {
        lines.read (frozenDelay, o);
        return;
    }

    float m[kLines];
    modulationOffsets (m);

    float delay[kLines];
    if (readMode == ReadMode::crossfading)
    {
        float weight[kLines], oldDelay[kLines], stale[kLines];
        for (int k = 0; k < kLines; ++k)
        {
            const float s = xfade[k];
            xfade[k] = std::min (1.0f, s + xfadeInc);
            weight[k] = (3.0f - 2.0f * s) * s * s;
            const float live = 1.0f - holdLine[k];
            // A fading line has reached its requested length, so only the
            // others actually glide here.
            activeLen[k] += live * std::clamp (requestedLen[k] - activeLen[k], -0.02f, 0.02f);
            const float fresh = holdLine[k] * static_cast<float> (frozenDelay[k]) + live * (activeLen[k] + m[k]);
            delay[k] = std::clamp (fresh, 1.0f, maxReadDelay);
            oldDelay[k] = std::clamp (oldLen[k] + m[k], 1.0f, maxReadDelay);
        }
        lines.readCubic (delay, o);
        lines.readCubic (oldDelay, stale);
        for (int k = 0; k < kLines; ++k)
            o[k] = stale[k] + (o[k] - stale[k]) * weight[k];
        return;
    }

    for (int k = 0; k < kLines; ++k)
    {
        activeLen[k] += std::clamp (requestedLen[k] - activeLen[k], -0.02f, 0.02f);
        delay[k] = std::clamp (activeLen[k] + m[k], 1.0f, maxReadDelay);
    }
    lines.readCubic (delay, o);
}

inline void FdnTank::writeLines (const float (&injection)[kLines], const float (&feedback)[kLines], float regen) noexcept
{
    float v[kLines];
    if (allpassIntegerReads)
    {
        allpasses.read (apIntegerDelay, v);
    }
    else
    {
        float delay[kLines];
        for (int k = 0; k < kLines; ++k)
        {
            apCurrent[k] += std::clamp (apTarget[k] - apCurrent[k], -0.02f, 0.02f);
            delay[k] = std::max (1.0f, apCurrent[k]);
        }
        allpasses.readCubic (delay, v);
    }

    float w[kLines], x[kLines];
    for (int k = 0; k < kLines; ++k)
    {
        w[k] = fdn_detail::flushTiny (fdn_detail::kRegenInj[k] * 0.7f * regen + 0.35f * injection[k] + feedback[k]
                                      + apGain[k] * v[k]);
        x[k] = v[k] - apGain[k] * w[k];
    }
    allpasses.write (w);

    shelves.process (x);

    for (int k = 0; k < kLines; ++k)
        x[k] = fdn_detail::flushTiny (x[k]);
    lines.write (x);
}

inline void FdnTank::processSample (float inL, float inR, float& outL, float& outR) noexcept
{
    float injection[kLines];
    bloomInjection (inL, inR, injection);

    // Hook for the regeneration layer of the Nimb space: its output is
    // injected into every line's feedback input in writeLines().
    const float regen = 0.0f;

    float o[kLines];
    readLines (o);

    float left = 0.0f, right = 0.0f, sum = 0.0f;
    for (int k = 0; k < kLines; ++k)
    {
        left += o[k] * tapGainL[k];
        right += o[k] * tapGainR[k];
        sum += o[k];
    }
    outL = left;
    outR = right;
    meanOut = sum * 0.125f;

    float feedback[kLines];
    fdn_detail::hadamard8 (o, feedback);
    writeLines (injection, feedback, regen);
    ++samplesSinceUpdate;
}

} // namespace nimb::dsp

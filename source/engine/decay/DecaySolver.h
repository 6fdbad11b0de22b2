#pragma once

#include "engine/decay/ShelfCascade.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nimb::dsp
{

// Keeps the shelf cascades of a few recirculating paths solved for the
// requested band decays, and glides the applied contours towards the solved
// ones without ever letting a mixture ring up.
//
// Solves are expensive and paced in audio time: a call may solve only as
// many paths as the audio time since the last one pays for (every path once
// a tick, 128 samples at 48 kHz; a short call may pay for none), round robin; a path that needed the fallback gets a cooldown
// and ends the block's urgent retries. Each path steps its smoothing once per
// tick on a clock of its own, staggered so small blocks at high rates share
// the work instead of repeating it. A freshly reset path whose first block
// could not pay for its solve holds a flat loss at its slowest band: safe
// without proof until its turn comes.
template <int Paths>
class DecaySolver
{
public:
    using Cascade = ShelfCascade<6>;
    using Solution = Cascade::Solution;
    using BandGains = Cascade::BandGains;
    using BandTimes = std::array<float, 6>;

    void prepare (double sampleRate) noexcept
    {
        tick = std::max (1, static_cast<int> (std::lround (kTickSeconds * sampleRate)));
        forget();
    }

    // Nothing solved yet: the next request solves every path and applies
    // the results without gliding.
    void forget() noexcept
    {
        lastTimes.fill (-1.0f);
        lastScale = -1.0f;
        solveCredit = 0;
        std::fill (std::begin (everApplied), std::end (everApplied), false);
    }

    bool hasSolved() const noexcept { return lastTimes[0] >= 0.0f; }

    // The request that the last solves were made for.
    const BandTimes& solvedTimes() const noexcept { return lastTimes; }
    float solvedScale() const noexcept { return lastScale; }

    // One block: takes the band times and a scale of the paths' loops (a
    // size factor), solves what the block pays for and steps the smoothing
    // of the paths whose clocks are due. targetsFor (path, BandGains&) gives
    // a path's per-pass loss per band for solvedTimes()/solvedScale();
    // apply (path, applied) hands each stepped path's applied contour (glide
    // cut included) to its owner.
    template <typename Targets, typename Apply>
    void update (std::array<Cascade, Paths>& cascades, const BandTimes& times, float scale, float freeze,
                 int elapsedSamples, Targets&& targetsFor, Apply&& apply) noexcept
    {
        const bool first = ! hasSolved();
        noteRequest (times, scale);
        solve (cascades, first, elapsedSamples, targetsFor);
        smoothAndApply (cascades, first, freeze, elapsedSamples, apply);
    }

    // The owner's loop changed for one path (not the band times): solve it
    // again, gliding from what it applies now.
    void invalidate (int path) noexcept
    {
        if (! hasSolved())
            return;
        dirty[path] = true;
        retry[path] = false;
    }

    const Solution& applied (int path) const noexcept { return appliedWithCut[path]; }
    // The largest relative miss of a node's per-pass loss by the path's
    // solved contour (about the relative error of that node's decay time);
    // above ShelfCascade's kFitTolerance where the request lies beyond what
    // the cascade can reach.
    float solvedMiss (int path) const noexcept { return miss[path]; }
    int unreachedCount() const noexcept { return unreached; }
    int fallbackCount() const noexcept { return fallbacks; }
    int glideCutCount() const noexcept { return glideCuts; }

private:
    static constexpr double kTickSeconds = 128.0 / 48000.0;
    static constexpr float kSmoothingPerTick = 0.35f;
    static constexpr int kFallbackCooldownBlocks = 3;
    // Below unity by the same margin the solver keeps.
    static constexpr float kFlatLossCeilingDb = -0.001f;

    static bool equal (const Solution& a, const Solution& b) noexcept
    {
        return std::equal (a.begin(), a.end(), b.begin());
    }

    void noteRequest (const BandTimes& times, float scale) noexcept
    {
        bool changed = ! hasSolved() || std::abs (scale - lastScale) > 0.002f;
        for (size_t j = 0; j < times.size() && ! changed; ++j)
            changed = std::abs (times[j] - lastTimes[j]) > 0.002f * lastTimes[j];
        if (! changed)
            return;

        lastTimes = times;
        lastScale = scale;
        for (int p = 0; p < Paths; ++p)
        {
            dirty[p] = true;
            retry[p] = false;
        }
    }

    template <typename Targets>
    void solve (std::array<Cascade, Paths>& cascades, bool first, int elapsedSamples, Targets& targetsFor) noexcept
    {
        // Audio time pays for solves: every path once a tick. A short call
        // may pay for none; the credit carries over, up to one round.
        solveCredit = std::min (solveCredit + static_cast<long long> (Paths) * elapsedSamples,
                                static_cast<long long> (Paths) * tick);
        int budget = static_cast<int> (solveCredit / tick);
        if (first)
            budget = std::max (budget, 1);
        solveCredit -= static_cast<long long> (budget) * tick;
        solveCredit = std::max (solveCredit, 0LL);
        bool outOfBudget = false;
        bool mayRetry = true;
        const int start = roundRobinStart;
        for (int i = 0; i < Paths; ++i)
        {
            const int p = (start + i) % Paths;
            const int wait = cooldown[p];
            if (wait > 0)
                --cooldown[p];
            if (! dirty[p])
                continue;

            const bool urgent = first || (wait <= 0 && mayRetry);
            if (retry[p] && ! urgent)
                continue;

            if (budget <= 0)
            {
                // Out of time for this block: the next one starts with this path.
                if (! outOfBudget)
                    roundRobinStart = p;
                outOfBudget = true;
                continue;
            }
            --budget;

            BandGains targets;
            targetsFor (p, targets);
            Solution solution;
            float solutionMiss = 0.0f;
            const auto result = cascades[static_cast<size_t> (p)].solveDb (targets, solution, urgent, &solutionMiss);
            if (result == Cascade::notProven)
            {
                retry[p] = true;
                continue;
            }

            retry[p] = false;
            dirty[p] = false;
            solved[p] = solution;
            miss[p] = solutionMiss;
            if (result == Cascade::closestReachable)
                ++unreached;
            if (first)
                smoothed[p] = solution; // nothing sounded before: no glide from a stale contour

            if (result == Cascade::solvedWithFallback)
            {
                ++fallbacks;
                cooldown[p] = kFallbackCooldownBlocks;
                roundRobinStart = (p + 1) % Paths;
                mayRetry = false;
            }
        }

        if (first)
            holdUnsolvedAtFlatLoss (targetsFor);
    }

    template <typename Targets>
    void holdUnsolvedAtFlatLoss (Targets& targetsFor) noexcept
    {
        for (int p = 0; p < Paths; ++p)
        {
            if (! dirty[p])
                continue;
            BandGains targets;
            targetsFor (p, targets);
            Solution flat {};
            flat.back() = std::min (*std::max_element (targets.begin(), targets.end()), kFlatLossCeilingDb);
            solved[p] = smoothed[p] = flat;
        }
    }

    template <typename Apply>
    void smoothAndApply (std::array<Cascade, Paths>& cascades, bool first, float freeze, int elapsedSamples,
                         Apply& apply) noexcept
    {
        for (int p = 0; p < Paths; ++p)
        {
            if (first)
            {
                // Spread the clocks over one tick so the paths take turns.
                clock[p] = tick - 1 - (tick * p) / Paths;
            }
            else
            {
                clock[p] += elapsedSamples;
                if (clock[p] < tick)
                    continue;
                clock[p] = std::min (clock[p] - tick, tick - 1);
            }
            step (cascades[static_cast<size_t> (p)], p, freeze);
            // Designing the shelves again for the same contour changes nothing.
            if (first || ! everApplied[p] || ! equal (appliedWithCut[p], lastApplied[p]))
            {
                apply (p, appliedWithCut[p]);
                lastApplied[p] = appliedWithCut[p];
                everApplied[p] = true;
            }
        }
    }

    void step (const Cascade& cascade, int p, float freeze) noexcept
    {
        Solution mixture;
        for (size_t i = 0; i < mixture.size(); ++i)
        {
            smoothed[p][i] += (solved[p][i] - smoothed[p][i]) * kSmoothingPerTick;
            // Freeze glides every gain towards 0 dB: no loss, no colour.
            mixture[i] = smoothed[p][i] * (1.0f - freeze);
        }

        // A mixture of two safe contours is not safe by itself: while it
        // glides, its overall gain is lowered by the glide cut. While freeze
        // is engaged the loss is meant to approach 0 dB, so only an
        // overshoot of the cheap whole-range bound is removed; as soon as
        // freeze is back at 0 the full cut applies again, even if the gains
        // are unchanged.
        const bool needsFullCut = freeze <= 0.0f && ! cutValid[p];
        if (needsFullCut || ! equal (mixture, lastMixture[p]))
        {
            lastMixture[p] = mixture;
            if (freeze > 0.0f)
            {
                lastCut[p] = cascade.boundOvershootDb (mixture);
                cutValid[p] = false;
            }
            else if (equal (mixture, solved[p]))
            {
                // The solver has already proven this very contour.
                lastCut[p] = 0.0f;
                cutValid[p] = true;
            }
            else
            {
                lastCut[p] = cascade.glideCutDb (mixture, solved[p]);
                cutValid[p] = true;
                if (lastCut[p] > 0.0f)
                    ++glideCuts;
            }
        }

        mixture.back() -= lastCut[p];
        appliedWithCut[p] = mixture;
    }

    int tick = 128;
    BandTimes lastTimes {};
    float lastScale = -1.0f;
    bool dirty[Paths] {}, retry[Paths] {};
    int cooldown[Paths] {};
    int roundRobinStart = 0;
    int clock[Paths] {};
    Solution solved[Paths] {}, smoothed[Paths] {}, lastMixture[Paths] {}, appliedWithCut[Paths] {};
    float lastCut[Paths] {};
    // False while the stored cut was taken during freeze, so the first
    // unfrozen step always computes a real one.
    bool cutValid[Paths] {};
    float miss[Paths] {};
    int fallbacks = 0, glideCuts = 0, unreached = 0;
    long long solveCredit = 0;
    Solution lastApplied[Paths] {};
    bool everApplied[Paths] {};
};

} // namespace nimb::dsp

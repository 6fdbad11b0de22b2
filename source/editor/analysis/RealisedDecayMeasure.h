#pragma once

#include "editor/analysis/FreeDecayTracker.h"
#include "editor/analysis/HalvingLadder.h"
#include "editor/analysis/LetGoWatch.h"
#include "engine/publishing/LightFifo.h"

#include <array>
#include <optional>

namespace nimb::ui
{
/** How long each of the six decay bands really rings, measured live from the tail while the
    input plays: in the narrow band around each node of the decay solver, over the stretches
    where what enters the tank has let go of the tail (free decay), several decays pooled. A band
    gives a figure only once its pooled decays are precise enough to stand behind: the spread
    claimed is the one the node decays of impulse responses hold it to.

    Fed with the tail as the engine publishes it (before the ducker), beside each sample the level
    of what still fed the tank over its block, and the ring's marks. Plain arithmetic on the
    message thread; only a change of sample rate allocates (briefly, to ask the decay solver where
    its nodes lie). */
class RealisedDecayMeasure
{
public:
    static constexpr int numBands = 6;

    /** A pooled figure counts as sure when its expected spread is at most this share of it. */
    static constexpr double sureSpread = 0.035;

    /** Designs the bands for `sampleRate` and forgets everything, when the rate differs from the
        one prepared for by more than 1 Hz. A rate that is not above 0 is ignored. */
    void setSampleRate (double sampleRate) noexcept;
    double preparedRate() const noexcept { return rate; }

    /** Forgets every stretch and every figure: the space, DECAY or the contour changed, or the
        stream restarted. */
    void reset() noexcept;

    /** While suspended (a space without a decaying tail, FREEZE, BYPASS) nothing is measured and
        no band shows a figure; measuring resumes at the next free decay after it ends. */
    void setSuspended (bool shouldBeSuspended) noexcept;
    bool isSuspended() const noexcept { return suspended; }

    /** The stream broke (values dropped or skipped): the stretch under way is dropped, the
        figures stay. */
    void noteBreak() noexcept;

    /** `count` samples of the tail and beside each the level of what still fed it (a peak,
        linear full scale), all under `marks`: a break since the last samples drops the stretch
        under way, new settings start the measure again, and while the tail has not settled to its
        settings nothing it does counts. */
    void append (const float* wet, const float* feedLevels, int count, const nimb::dsp::LightFifo::TailMarks& marks) noexcept;

    /** The same under the marks of the last samples appended. */
    void append (const float* wet, const float* feedLevels, int count) noexcept { append (wet, feedLevels, count, lastMarks); }

    struct Reading
    {
        std::optional<double> seconds; // pooled decay time; empty before the first fitted decay
        double relativeSpread = 1.0;   // its expected standard deviation, as a share of it
        int decays = 0;                // free decays pooled
        bool sure = false;             // precise enough to show

        /** The figure to show: only a sure one. */
        std::optional<double> shown() const noexcept { return sure ? seconds : std::nullopt; }
    };

    /** Band 0 (lowest) to 5. Empty while suspended. */
    Reading reading (int band) const noexcept;

    /** The decays band `band` pools now (each one's own fit, for a look at how they scatter). */
    const DecayEstimatePool& poolOf (int band) const noexcept { return bands[(size_t) band].pool(); }

    /** Rung of the halving ladder band `band` runs on (0 = the input's rate). */
    int rungOf (int band) const noexcept { return bandRung[(size_t) band]; }

private:
    void beginStretch() noexcept;
    void endStretch (bool keep) noexcept;
    void dropStretch() noexcept;
    void followMarks (const nimb::dsp::LightFifo::TailMarks& marks) noexcept;
    void forgetPools() noexcept;

    std::array<FreeDecayTracker, numBands> bands {};
    std::array<int, numBands> bandRung {};
    HalvingLadder ladder;
    std::array<double, HalvingLadder::maxRungs> rungValues {};

    LetGoWatch letGo;
    double rate = 0.0;
    bool suspended = false;
    nimb::dsp::LightFifo::TailMarks lastMarks;
};
} // namespace nimb::ui

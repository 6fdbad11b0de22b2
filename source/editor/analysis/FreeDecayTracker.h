#pragma once

#include "editor/analysis/DecayEstimatePool.h"
#include "editor/analysis/FreeDecayFit.h"
#include "editor/analysis/NodeBandFilter.h"

#include <array>

namespace nimb::ui
{
/** One decay band of the live measure: the band's signal, its energy in bins over each stretch
    of free decay it is told of, the stretch fitted as soon as the band has fallen far enough,
    settled on a floor, or been fed again, and the fitted decays pooled. The band runs at its own
    rate (a rung of the measure's ladder). */
class FreeDecayTracker
{
public:
    static constexpr int maxBins = 512;
    static constexpr double binSeconds = 0.004; // before any merging

    /** The band between the edges, fed at `rate`; forgets everything. */
    void prepare (double lowerEdgeHz, double upperEdgeHz, double rate) noexcept;

    /** Forgets the stretch, the filter's state and the pooled decays. */
    void reset() noexcept;

    /** Forgets the stretch and the pooled decays: they were measured on another tail. */
    void forgetDecays() noexcept;

    /** One sample of the band's rung. */
    void process (double x) noexcept
    {
        const auto y = filter.process (x);
        followLevel (y * y);
        if (! collecting)
            return;

        binSum += y * y;
        if (++binFill == binLength)
            completeBin();
    }

    /** The band's energy over the last 50 ms, per Hz of its width. */
    double recentDensity() const noexcept { return recent / bandwidthHz; }

    /** A stretch of free decay begins now, after the input fed the tail for `excitationSeconds`.
        A band that never grows louder than `faintestDensity` (energy per Hz) in it holds too
        little of the tail to tell its decay from what else rings there. */
    void beginStretch (double excitationSeconds, double faintestDensity) noexcept;
    /** The stretch ends: fitted when `keep` (the input came back), dropped when not (the stream
        broke or measuring stopped). */
    void endStretch (bool keep) noexcept;

    const DecayEstimatePool& pool() const noexcept { return estimates; }

private:
    void followLevel (double energy) noexcept
    {
        recent += recentSmoothing * (energy - recent);
        sinceRise += 1.0;
        if (recent > 2.0 * lowestSinceRise)
        {
            sinceRise = 0.0;
            lowestSinceRise = loudestSinceRise = recent;
        }
        lowestSinceRise = std::min (lowestSinceRise, recent);
        loudestSinceRise = std::max (loudestSinceRise, recent);
    }

    void completeBin() noexcept;
    void mergeBinPairs() noexcept;
    void fitStretch() noexcept;

    NodeBandFilter filter;
    double bandwidthHz = 1.0;
    double rungRate = 48000.0;
    int initialBinLength = 192;
    double fastSmoothing = 1.0, slowSmoothing = 1.0; // per bin of the initial length
    double recentSmoothing = 1.0;                    // per sample
    double recent = 0.0;
    // Since the band's level last rose by 3 dB: how long ago (in samples of the rung), the lowest
    // and the loudest it has been.
    double sinceRise = 0.0, lowestSinceRise = 0.0, loudestSinceRise = 0.0;
    double faintestPeak = 0.0;
    double fallenBeforeDb = 0.0; // how far the band had fallen from its loudest when the stretch began

    bool collecting = false;
    double excitation = 0.0;
    int binLength = 192;  // samples of the rung per bin
    int binFill = 0;
    double binSum = 0.0;
    int bins = 0;
    double fast = 0.0, slow = 0.0; // the bins' energy smoothed over the band's correlation time, and slower
    double peak = 0.0;             // of the fast level
    double lowest = 0.0;           // of the slow level, and when it was reached (in seconds)
    double lowestAt = 0.0;
    std::array<double, maxBins> energies {};
    std::array<double, 3 * maxBins> scratch {};

    DecayEstimatePool estimates;
};
} // namespace nimb::ui

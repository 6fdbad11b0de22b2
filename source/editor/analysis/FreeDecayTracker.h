#pragma once

#include "editor/analysis/DecayEstimatePool.h"
#include "editor/analysis/NodeBandFilter.h"

#include <array>

namespace nimb::ui
{
/** One decay band of the live measure: the band's signal, its energy in bins over each stretch
    of free decay it is told of, the stretch fitted once it has fallen far enough or ends, and
    the fitted decays pooled. The band runs at its own rate (a rung of the measure's ladder). */
class FreeDecayTracker
{
public:
    static constexpr int maxBins = 512;
    static constexpr double binSeconds = 0.004; // before any merging

    /** The band between the edges, fed at `rate`; forgets everything. */
    void prepare (double lowerEdgeHz, double upperEdgeHz, double rate) noexcept;

    /** Forgets the stretch, the filter's state and the pooled decays. */
    void reset() noexcept;

    /** One sample of the band's rung. */
    void process (double x) noexcept
    {
        const auto y = filter.process (x);
        if (! collecting)
            return;

        binSum += y * y;
        if (++binFill == binLength)
            completeBin();
    }

    /** A stretch of free decay begins now. */
    void beginStretch() noexcept;
    /** The stretch ends: fitted when `keep` (the input came back), dropped when not (the stream
        broke or measuring stopped). The fit itself waits for fitPending(). */
    void endStretch (bool keep) noexcept;

    /** Fits a stretch that has ended, if one waits. Returns whether one did. */
    bool fitPending() noexcept;

    const DecayEstimatePool& pool() const noexcept { return estimates; }

private:
    void completeBin() noexcept;
    void mergeBinPairs() noexcept;

    NodeBandFilter filter;
    double bandwidthHz = 1.0;
    double rungRate = 48000.0;
    int initialBinLength = 192;

    bool collecting = false;
    bool waitingForFit = false;
    int binLength = 192;  // samples of the rung per bin
    int binFill = 0;
    double binSum = 0.0;
    int bins = 0;
    double smoothed = 0.0;  // the bins' energy, smoothed
    double smoothing = 1.0; // per bin
    double peak = 0.0;      // of the smoothed energy
    std::array<double, maxBins> energies {};
    std::array<double, maxBins> scratchDb {};

    DecayEstimatePool estimates;
};
} // namespace nimb::ui

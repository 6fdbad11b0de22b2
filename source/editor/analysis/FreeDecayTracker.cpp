#include "editor/analysis/FreeDecayTracker.h"

#include <algorithm>
#include <cmath>

namespace nimb::ui
{
namespace
{
// A stretch is fitted as soon as its band has fallen this far below its loudest level: the
// deepest fit needs no more.
constexpr double enoughFall = 1.0e-5; // 50 dB
// Or once its slow level, having fallen far enough for a fit above a floor, has not found a new
// low (by 1.5 dB) for this long, for half the time it took to get there, and for as long as
// falling 10 dB more would take at the rate it fell: it has settled on a floor, whatever the
// floor's level.
constexpr double newLowShare = 0.7;
constexpr double floorWaitSeconds = 0.3;
constexpr double floorWaitDb = 10.0;
constexpr double floorFallDb = 20.0;
constexpr double recentSeconds = 0.05;
// A band's level rises a little after the input that feeds it begins.
constexpr double lateRiseSeconds = 0.1;
} // namespace

void FreeDecayTracker::prepare (double lowerEdgeHz, double upperEdgeHz, double rate) noexcept
{
    filter.design (lowerEdgeHz, upperEdgeHz, rate);
    bandwidthHz = upperEdgeHz - lowerEdgeHz;
    rungRate = rate;
    initialBinLength = std::max (1, (int) std::lround (binSeconds * rate));
    fastSmoothing = std::min (1.0, binSeconds * bandwidthHz);
    slowSmoothing = std::min (1.0, binSeconds / std::max (0.05, 4.0 / bandwidthHz));
    recentSmoothing = 1.0 - std::exp (-1.0 / (recentSeconds * rate));
    reset();
}

void FreeDecayTracker::reset() noexcept
{
    filter.reset();
    recent = sinceRise = lowestSinceRise = loudestSinceRise = 0.0;
    forgetDecays();
}

void FreeDecayTracker::forgetDecays() noexcept
{
    collecting = false;
    bins = 0;
    estimates.clear();
}

void FreeDecayTracker::beginStretch (double excitationSeconds, double faintestDensity) noexcept
{
    collecting = true;
    excitation = excitationSeconds;
    // A band that last rose before the input began to feed the tail was not fed by it: its own
    // sound stopped earlier, and it shows the later part of that sound's decay.
    const auto fedByThisInput = sinceRise / rungRate <= excitationSeconds + lateRiseSeconds;
    fallenBeforeDb = fedByThisInput ? 0.0 : 10.0 * std::log10 (std::max (loudestSinceRise, 1.0e-300) / std::max (recent, 1.0e-300));
    faintestPeak = faintestDensity * bandwidthHz;
    binLength = initialBinLength;
    binFill = 0;
    binSum = 0.0;
    bins = 0;
    peak = fast = slow = lowest = lowestAt = 0.0;
}

void FreeDecayTracker::endStretch (bool keep) noexcept
{
    if (collecting && keep)
        fitStretch();
    collecting = false;
}

void FreeDecayTracker::completeBin() noexcept
{
    const auto energy = binSum / binLength;
    energies[(size_t) bins++] = energy;
    binFill = 0;
    binSum = 0.0;

    const auto merges = (double) binLength / initialBinLength;
    const auto fastStep = std::min (1.0, fastSmoothing * merges), slowStep = std::min (1.0, slowSmoothing * merges);
    fast = bins == 1 ? energy : fast + fastStep * (energy - fast);
    slow = bins == 1 ? energy : slow + slowStep * (energy - slow);
    peak = std::max (peak, fast);

    const auto now = bins * binLength / rungRate;
    if (bins == 1 || slow < newLowShare * lowest)
    {
        lowest = slow;
        lowestAt = now;
    }

    if (bins == maxBins)
        mergeBinPairs();

    const auto fellDb = 10.0 * std::log10 (std::max (peak, 1.0e-300) / std::max (lowest, 1.0e-300));
    const auto tenMoreDb = fellDb > 0.0 ? floorWaitDb * lowestAt / fellDb : 0.0;
    const auto settled = fellDb >= floorFallDb && now - lowestAt > std::max ({ floorWaitSeconds, 0.5 * lowestAt, tenMoreDb });
    if (fast <= peak * enoughFall || settled)
    {
        fitStretch();
        collecting = false;
    }
}

void FreeDecayTracker::mergeBinPairs() noexcept
{
    // The stretch goes on for longer than the bins hold: half as many, twice as long.
    for (int i = 0; i < bins / 2; ++i)
        energies[(size_t) i] = 0.5 * (energies[(size_t) (2 * i)] + energies[(size_t) (2 * i + 1)]);
    bins /= 2;
    binLength *= 2;
}

void FreeDecayTracker::fitStretch() noexcept
{
    if (peak < faintestPeak)
        return;

    FreeDecayStretch stretch;
    stretch.bins = energies.data();
    stretch.count = bins;
    stretch.binSeconds = binLength / rungRate;
    stretch.bandwidthHz = bandwidthHz;
    stretch.excitationSeconds = excitation;
    stretch.fallenBeforeDb = fallenBeforeDb;
    if (const auto estimate = fitFreeDecay (stretch, scratch.data()))
        estimates.add (*estimate);
}
} // namespace nimb::ui

#include "editor/analysis/FreeDecayTracker.h"

#include "editor/analysis/FreeDecayFit.h"

#include <algorithm>
#include <cmath>

namespace nimb::ui
{
namespace
{
// A stretch is fitted as soon as its band has fallen this far below its loudest bin: the
// deepest fit needs no more, and what follows would soon be the engine's silence.
constexpr double enoughFall = 1.0e-5; // 50 dB
// A band whose loudest level in a stretch lies below -100 dB of full scale holds nothing anyone
// hears, and the decay counts only down to -130 dB: below that the engine's arithmetic, not its
// tuning, shapes what is left.
constexpr double faintestPeak = 1.0e-10;
constexpr double silentEnergy = 1.0e-13;
} // namespace

void FreeDecayTracker::prepare (double lowerEdgeHz, double upperEdgeHz, double rate) noexcept
{
    filter.design (lowerEdgeHz, upperEdgeHz, rate);
    bandwidthHz = upperEdgeHz - lowerEdgeHz;
    rungRate = rate;
    initialBinLength = std::max (1, (int) std::lround (binSeconds * rate));
    smoothing = std::min (1.0, binSeconds * bandwidthHz);
    reset();
}

void FreeDecayTracker::reset() noexcept
{
    filter.reset();
    collecting = false;
    waitingForFit = false;
    bins = 0;
    estimates.clear();
}

void FreeDecayTracker::beginStretch() noexcept
{
    collecting = true;
    waitingForFit = false;
    binLength = initialBinLength;
    smoothing = std::min (1.0, binSeconds * bandwidthHz);
    binFill = 0;
    binSum = 0.0;
    bins = 0;
    peak = 0.0;
    smoothed = 0.0;
    checkpoint = 0.0;
    peakBin = checkpointBin = 0;
    floorFrom = -1;
}

void FreeDecayTracker::endStretch (bool keep) noexcept
{
    if (collecting && keep && peak >= faintestPeak)
        waitingForFit = true;
    collecting = false;
}

void FreeDecayTracker::completeBin() noexcept
{
    const auto energy = binSum / binLength;
    energies[(size_t) bins++] = energy;
    binFill = 0;
    binSum = 0.0;
    if (bins == maxBins)
        mergeBinPairs();

    // A narrow band's level fades in and out by tens of decibels: the fall is judged on its
    // level smoothed over about the band's correlation time.
    smoothed = bins == 1 ? energy : smoothed + smoothing * (energy - smoothed);
    const auto newest = bins - 1;
    if (smoothed > peak)
    {
        peak = checkpoint = smoothed;
        peakBin = checkpointBin = newest;
    }
    else if (smoothed <= 0.5 * checkpoint)
    {
        checkpoint = smoothed;
        checkpointBin = newest;
    }

    if (smoothed <= peak * enoughFall || (bins > 1 && smoothed <= silentEnergy))
        endStretch (true);
    else if (hasStalled())
    {
        floorFrom = checkpointBin;
        endStretch (true);
    }
}

bool FreeDecayTracker::hasStalled() const noexcept
{
    // Only a band that has begun to decay can stop decaying.
    const auto fallenDb = 10.0 * std::log10 (peak / checkpoint);
    if (! (fallenDb >= 10.0))
        return false;

    // Ten times as long as 3 dB took on average so far, and at least half a second: the beating
    // of a few modes holds a band's level for a while without it resting anywhere.
    const auto binsPer3Db = 3.0 * (checkpointBin - peakBin) / fallenDb;
    const auto binsPerSecond = rungRate / binLength;
    return bins - 1 - checkpointBin > std::max (10.0 * binsPer3Db, 0.5 * binsPerSecond);
}

void FreeDecayTracker::mergeBinPairs() noexcept
{
    // The stretch goes on for longer than the bins hold: half as many, twice as long.
    for (int i = 0; i < bins / 2; ++i)
        energies[(size_t) i] = 0.5 * (energies[(size_t) (2 * i)] + energies[(size_t) (2 * i + 1)]);
    bins /= 2;
    binLength *= 2;
    peakBin /= 2;
    checkpointBin /= 2;
    smoothing = std::min (1.0, 2.0 * smoothing);
}

bool FreeDecayTracker::fitPending() noexcept
{
    if (! waitingForFit)
        return false;

    waitingForFit = false;
    auto usable = bins;
    auto end = smoothed;

    if (floorFrom >= 0 && floorFrom < bins)
    {
        // The band came to rest on a floor (what the bands around leave in it, or the engine's
        // own noise): the floor is taken off every bin, and the decay counts only down to 10 dB
        // above it, as the offline analyser does with a response's noise.
        auto floor = 0.0;
        for (int i = floorFrom; i < bins; ++i)
            floor += energies[(size_t) i];
        floor /= bins - floorFrom;

        auto level = energies[0];
        usable = peakBin;
        while (usable < floorFrom && level > 10.0 * floor)
            level += smoothing * (energies[(size_t) ++usable] - level);
        end = 10.0 * floor;

        for (int i = 0; i < usable; ++i)
            energies[(size_t) i] = std::max (energies[(size_t) i] - floor, 0.0);
    }

    const auto fallDb = 10.0 * std::log10 (std::max (peak, 1.0e-300) / std::max (end, 1.0e-300));
    if (const auto estimate = fitFreeDecay (energies.data(), usable, binLength / rungRate, bandwidthHz, fallDb, scratchDb.data()))
        estimates.add (*estimate);
    return true;
}
} // namespace nimb::ui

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
    peak = std::max (peak, smoothed);

    if (smoothed <= peak * enoughFall || (bins > 1 && smoothed <= silentEnergy))
        endStretch (true);
}

void FreeDecayTracker::mergeBinPairs() noexcept
{
    // The stretch goes on for longer than the bins hold: half as many, twice as long.
    for (int i = 0; i < bins / 2; ++i)
        energies[(size_t) i] = 0.5 * (energies[(size_t) (2 * i)] + energies[(size_t) (2 * i + 1)]);
    bins /= 2;
    binLength *= 2;
    smoothing = std::min (1.0, 2.0 * smoothing);
}

bool FreeDecayTracker::fitPending() noexcept
{
    if (! waitingForFit)
        return false;

    waitingForFit = false;
    const auto fallDb = 10.0 * std::log10 (std::max (peak, 1.0e-300) / std::max (smoothed, 1.0e-300));
    if (const auto estimate = fitFreeDecay (energies.data(), bins, binLength / rungRate, bandwidthHz, fallDb, scratchDb.data()))
        estimates.add (*estimate);
    return true;
}
} // namespace nimb::ui

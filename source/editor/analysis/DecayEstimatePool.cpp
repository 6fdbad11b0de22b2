/*
 * Keeps the eight latest decay estimates in a ring and pools them. pooled keeps the estimates
 * whose shared spread is within three times the smallest and takes an inverse-variance mean of
 * their rates. It widens that mean's own spread when the estimates disagree, then adds the shared
 * spread in quadrature.
 */
#include "editor/analysis/DecayEstimatePool.h"

#include <algorithm>
#include <cmath>

namespace nimb::ui
{
void DecayEstimatePool::add (const FreeDecayEstimate& estimate) noexcept
{
    estimates[(size_t) next] = estimate;
    next = (next + 1) % capacity;
    // The count stops at eight; after that, each add overwrites the oldest slot, and pooling does
    // not depend on slot order.
    count = std::min (count + 1, capacity);
    ++addedEver;
}

std::optional<DecayEstimatePool::Pooled> DecayEstimatePool::pooled() const noexcept
{
    if (count == 0)
        return std::nullopt;

    double leastShared = 1.0;
    for (int i = 0; i < count; ++i)
        leastShared = std::min (leastShared, estimates[(size_t) i].systematicSpread);
    const auto comparable = [&] (const FreeDecayEstimate& e) { return e.systematicSpread <= comparableShare * leastShared; };

    // Rates, not times, are averaged: a decay time's scatter is lopsided, a rate's is not.
    double weights = 0.0, weightedRates = 0.0, shared = 1.0;
    int pooledCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& e = estimates[(size_t) i];
        if (! comparable (e))
            continue;
        // The weight is the inverse square of the relative spread, so an estimate twice as precise
        // counts four times as much.
        const auto w = 1.0 / (e.relativeSpread * e.relativeSpread);
        weights += w;
        weightedRates += w * e.dbPerSecond;
        shared = std::min (shared, e.systematicSpread);
        ++pooledCount;
    }

    const auto rate = weightedRates / weights;
    auto own = 1.0 / std::sqrt (weights);

    if (pooledCount > 1)
    {
        double chiSquare = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const auto& e = estimates[(size_t) i];
            if (! comparable (e))
                continue;
            const auto deviation = (e.dbPerSecond - rate) / (rate * e.relativeSpread);
            chiSquare += deviation * deviation;
        }
        // Chi-square per degree of freedom widens the spread when the scatter exceeds what the
        // spreads allow, and never narrows it.
        own *= std::sqrt (std::max (1.0, chiSquare / (pooledCount - 1)));
    }

    // A decay time is 60 dB over the rate: 30 dB per second gives 2 s.
    return Pooled { 60.0 / rate, std::sqrt (own * own + shared * shared), pooledCount };
}
} // namespace nimb::ui

#include "editor/analysis/DecayEstimatePool.h"

#include <algorithm>
#include <cmath>

namespace nimb::ui
{
void DecayEstimatePool::add (const FreeDecayEstimate& estimate) noexcept
{
    estimates[(size_t) next] = estimate;
    next = (next + 1) % capacity;
    count = std::min (count + 1, capacity);
}

std::optional<DecayEstimatePool::Pooled> DecayEstimatePool::pooled() const noexcept
{
    if (count == 0)
        return std::nullopt;

    // Rates, not times, are averaged: a decay time's scatter is lopsided, a rate's is not.
    double weights = 0.0, weightedRates = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto& e = estimates[(size_t) i];
        const auto w = 1.0 / (e.relativeSpread * e.relativeSpread);
        weights += w;
        weightedRates += w * e.dbPerSecond;
    }

    const auto rate = weightedRates / weights;
    auto spread = 1.0 / std::sqrt (weights);

    if (count > 1)
    {
        double chiSquare = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const auto& e = estimates[(size_t) i];
            const auto deviation = (e.dbPerSecond - rate) / (rate * e.relativeSpread);
            chiSquare += deviation * deviation;
        }
        spread *= std::sqrt (std::max (1.0, chiSquare / (count - 1)));
    }

    return Pooled { 60.0 / rate, spread, count };
}
} // namespace nimb::ui

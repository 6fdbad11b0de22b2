#pragma once

#include "editor/analysis/FreeDecayFit.h"

#include <array>
#include <optional>

namespace nimb::ui
{
/** The latest free decays of one band, pooled: their rates averaged with weights by their
    expected spread, and the spread of the average, widened when the decays disagree more than
    their spreads allow. */
class DecayEstimatePool
{
public:
    static constexpr int capacity = 8;

    struct Pooled
    {
        double seconds = 0.0;
        double relativeSpread = 1.0;
        int decays = 0;
    };

    void add (const FreeDecayEstimate& estimate) noexcept;
    void clear() noexcept { count = 0; }
    int size() const noexcept { return count; }
    std::optional<Pooled> pooled() const noexcept;

private:
    std::array<FreeDecayEstimate, capacity> estimates {};
    int count = 0;
    int next = 0;
};
} // namespace nimb::ui

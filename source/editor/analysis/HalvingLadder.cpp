#include "editor/analysis/HalvingLadder.h"

#include <algorithm>
#include <cmath>

namespace nimb::ui
{
void HalvingLadder::prepare (int rungsWanted) noexcept
{
    numRungs = std::clamp (rungsWanted, 1, maxRungs);

    // The same low-pass on every rung: its cutoff is a fixed fraction of the rate it runs at.
    for (auto& rung : rungs)
    {
        rung.first.design (nimb::dsp::butterworthPair (4, 0, cutoffFraction, 1.0, true));
        rung.second.design (nimb::dsp::butterworthPair (4, 1, cutoffFraction, 1.0, true));
        rung.keepNext = false;
    }
}

void HalvingLadder::reset() noexcept
{
    for (auto& rung : rungs)
    {
        rung.first.clearState();
        rung.second.clearState();
        rung.keepNext = false;
    }
}

int HalvingLadder::push (double x, std::array<double, maxRungs>& values) noexcept
{
    values[0] = x;
    int reached = 0;

    for (int r = 1; r < numRungs; ++r)
    {
        // Rung r's filter runs at the rate of rung r - 1, on every sample that rung produced.
        auto& rung = rungs[(size_t) r];
        const auto y = rung.second.process (rung.first.process (values[(size_t) r - 1]));

        rung.keepNext = ! rung.keepNext;
        if (! rung.keepNext)
            break;

        values[(size_t) r] = y;
        reached = r;
    }

    return reached;
}
} // namespace nimb::ui

#include "editor/analysis/HalvingLadder.h"

#include <algorithm>
#include <cmath>

namespace nimb::ui
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

void HalvingLadder::prepare (int rungsWanted) noexcept
{
    numRungs = std::clamp (rungsWanted, 1, maxRungs);

    // The same low-pass on every rung: its cutoff is a fixed fraction of the rate it runs at.
    const auto w0 = 2.0 * pi * cutoffFraction;
    const auto cosW = std::cos (w0);
    const auto designPair = [&] (double q) {
        const auto alpha = std::sin (w0) / (2.0 * q);
        const auto a0 = 1.0 + alpha;
        return Pair { 0.5 * (1.0 - cosW) / a0, (1.0 - cosW) / a0, -2.0 * cosW / a0, (1.0 - alpha) / a0, 0.0, 0.0 };
    };

    for (auto& rung : rungs)
    {
        rung.first = designPair (1.0 / (2.0 * std::cos (pi / 8.0)));
        rung.second = designPair (1.0 / (2.0 * std::cos (3.0 * pi / 8.0)));
        rung.keepNext = false;
    }
}

void HalvingLadder::reset() noexcept
{
    for (auto& rung : rungs)
    {
        rung.first.z1 = rung.first.z2 = rung.second.z1 = rung.second.z2 = 0.0;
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
        if (y * y < 1.0e-300)
        {
            rung.first.flushTiny();
            rung.second.flushTiny();
        }

        rung.keepNext = ! rung.keepNext;
        if (! rung.keepNext)
            break;

        values[(size_t) r] = y;
        reached = r;
    }

    return reached;
}
} // namespace nimb::ui

#include "editor/analysis/NodeBandFilter.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

void NodeBandFilter::design (double lowerEdgeHz, double upperEdgeHz, double sampleRate) noexcept
{
    const auto designPairs = [sampleRate] (Section* out, double cutoffHz, bool lowPass) {
        const auto w0 = 2.0 * pi * cutoffHz / sampleRate;
        const auto cosW = std::cos (w0);
        const auto b0 = lowPass ? 0.5 * (1.0 - cosW) : 0.5 * (1.0 + cosW);
        const auto b1 = lowPass ? 1.0 - cosW : -(1.0 + cosW);

        for (int k = 0; k < order / 2; ++k)
        {
            // Pole pair k of the Butterworth prototype.
            const auto q = 1.0 / (2.0 * std::cos ((2 * k + 1) * pi / (2.0 * order)));
            const auto alpha = std::sin (w0) / (2.0 * q);
            const auto a0 = 1.0 + alpha;
            out[k] = { b0 / a0, b1 / a0, -2.0 * cosW / a0, (1.0 - alpha) / a0, 0.0, 0.0 };
        }
    };

    designPairs (sections.data(), lowerEdgeHz, false);
    designPairs (sections.data() + order / 2, std::fmin (upperEdgeHz, 0.499 * sampleRate), true);
}

void NodeBandFilter::reset() noexcept
{
    for (auto& s : sections)
        s.z1 = s.z2 = 0.0;
}

void NodeBandFilter::flushTinyState() noexcept
{
    for (auto& s : sections)
    {
        if (std::abs (s.z1) < 1.0e-150)
            s.z1 = 0.0;
        if (std::abs (s.z2) < 1.0e-150)
            s.z2 = 0.0;
    }
}
} // namespace nimb::ui

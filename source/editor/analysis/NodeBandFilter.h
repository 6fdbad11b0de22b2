#pragma once

#include <array>

namespace nimb::ui
{
/** The narrow band around one decay node, as the offline decay analyser measures it: an
    8th-order Butterworth high-pass at the lower edge and an 8th-order low-pass at the upper
    edge, here run forward only (live). Double precision: at the lowest node a band several
    hundred times narrower than its rate needs it. */
class NodeBandFilter
{
public:
    /** Edges in Hz at `sampleRate`; clears the state. */
    void design (double lowerEdgeHz, double upperEdgeHz, double sampleRate) noexcept;
    void reset() noexcept;

    double process (double x) noexcept
    {
        for (auto& s : sections)
        {
            const auto y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b0 * x - s.a2 * y; // b2 == b0 for both kinds
            x = y;
        }
        // A silent input would leave the state decaying into subnormal numbers.
        if (x * x < 1.0e-200)
            flushTinyState();
        return x;
    }

private:
    struct Section
    {
        double b0 = 0.0, b1 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;
    };

    void flushTinyState() noexcept;

    static constexpr int order = 8;
    std::array<Section, order> sections {}; // high-pass pairs, then low-pass pairs
};
} // namespace nimb::ui

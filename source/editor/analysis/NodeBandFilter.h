#pragma once

#include "engine/primitives/ButterworthPairs.h"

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
        for (auto& section : sections)
            x = section.process (x);
        return x;
    }

private:
    static constexpr int order = 8;
    std::array<nimb::dsp::ButterworthSection, order> sections {}; // high-pass pairs, then low-pass pairs
};
} // namespace nimb::ui

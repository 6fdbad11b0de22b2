/*
 * Builds the node band as four high-pass pairs at the lower edge, followed by four low-pass pairs
 * at the upper edge. reset() clears every section's state.
 */
#include "editor/analysis/NodeBandFilter.h"

#include <cmath>

namespace nimb::ui
{
void NodeBandFilter::design (double lowerEdgeHz, double upperEdgeHz, double sampleRate) noexcept
{
    const auto designPairs = [sampleRate] (nimb::dsp::ButterworthSection* out, double cutoffHz, bool lowPass) {
        for (int k = 0; k < order / 2; ++k)
            out[k].design (nimb::dsp::butterworthPair (order, k, cutoffHz, sampleRate, lowPass));
    };

    designPairs (sections.data(), lowerEdgeHz, false);
    // The upper edge is held below half the rate. At 48 kHz a 24 kHz edge becomes 0.499 × 48000 =
    // 23952 Hz.
    designPairs (sections.data() + order / 2, std::fmin (upperEdgeHz, 0.499 * sampleRate), true);
}

void NodeBandFilter::reset() noexcept
{
    for (auto& section : sections)
        section.clearState();
}
} // namespace nimb::ui

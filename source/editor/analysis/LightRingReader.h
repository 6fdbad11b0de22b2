#pragma once

#include <array>

namespace nimb::dsp
{
class LightFifo;
}

namespace nimb::ui
{
class LightFieldAnalysis;
class RealisedDecayMeasure;

/** The display's one reader of the wet ring: each frame it takes everything the ring holds and
    hands the tail to the light's analysis and, run by run with the level of what fed it and the
    marks of the stream (breaks, settings, settling), to the realised decay measure. */
class LightRingReader
{
public:
    static constexpr int chunkSize = 2048;

    /** Returns the number of samples taken. */
    int drain (nimb::dsp::LightFifo& fifo, LightFieldAnalysis& analysis, RealisedDecayMeasure& measure) noexcept;

private:
    std::array<float, chunkSize> wet {};
    std::array<float, chunkSize> feed {};
};
} // namespace nimb::ui

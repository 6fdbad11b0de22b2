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
    hands the wet samples to the light's analysis and, with their dry levels, to the realised
    decay measure, telling the measure when the stream broke in between. */
class LightRingReader
{
public:
    static constexpr int chunkSize = 2048;

    /** Returns the number of samples taken. */
    int drain (nimb::dsp::LightFifo& fifo, LightFieldAnalysis& analysis, RealisedDecayMeasure& measure) noexcept;

private:
    std::array<float, chunkSize> wet {};
    std::array<float, chunkSize> dry {};
    int breaksSeen = 0;
    bool attached = false;
};
} // namespace nimb::ui

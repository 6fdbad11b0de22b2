/*
 * Empties the wet ring in runs of at most chunkSize samples. Each run's wet samples go to the
 * light's analysis. The same samples, with their feed levels and that run's tail marks, go to the
 * decay measure.
 */
#include "editor/analysis/LightRingReader.h"

#include "editor/analysis/LightFieldAnalysis.h"
#include "editor/analysis/RealisedDecayMeasure.h"
#include "engine/publishing/LightFifo.h"

namespace nimb::ui
{
int LightRingReader::drain (nimb::dsp::LightFifo& fifo, LightFieldAnalysis& analysis, RealisedDecayMeasure& measure) noexcept
{
    int total = 0;
    for (;;)
    {
        nimb::dsp::LightFifo::TailMarks marks;
        // popRun fills both buffers in step and sets the marks for this run. A result of zero or
        // less means the ring is empty.
        const auto got = fifo.popRun (wet.data(), feed.data(), chunkSize, marks);
        if (got <= 0)
            break;

        analysis.append (wet.data(), got);
        measure.append (wet.data(), feed.data(), got, marks);
        total += got;

        // A producer faster than this loop cannot keep it here for ever.
        if (total >= nimb::dsp::LightFifo::capacity * 2)
            break;
    }

    return total;
}
} // namespace nimb::ui

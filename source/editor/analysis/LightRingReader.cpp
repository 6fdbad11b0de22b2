#include "editor/analysis/LightRingReader.h"

#include "editor/analysis/LightFieldAnalysis.h"
#include "editor/analysis/RealisedDecayMeasure.h"
#include "engine/publishing/LightFifo.h"

namespace nimb::ui
{
int LightRingReader::drain (nimb::dsp::LightFifo& fifo, LightFieldAnalysis& analysis, RealisedDecayMeasure& measure) noexcept
{
    // A break counted since the last look lies somewhere in what is read now.
    const auto breaks = fifo.getBreakCount();
    if (! attached || breaks != breaksSeen)
        measure.noteBreak();
    breaksSeen = breaks;
    attached = true;

    int total = 0;
    for (;;)
    {
        const auto got = fifo.pop (wet.data(), dry.data(), chunkSize);
        if (got <= 0)
            break;

        analysis.append (wet.data(), got);
        measure.append (wet.data(), dry.data(), got);
        total += got;

        // A producer faster than this loop cannot keep it here for ever.
        if (total >= nimb::dsp::LightFifo::capacity * 2)
            break;
    }

    return total;
}
} // namespace nimb::ui

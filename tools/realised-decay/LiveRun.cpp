/*
 * Plays a program through a real processor in host blocks and samples the live decay measure once
 * per display frame, as the display would. Parameter changes are applied at block boundaries
 * before each block is processed. After each block, every display frame whose end has been reached
 * drains the processor's light FIFO into the measure and records each band's reading. Each band's
 * newest fit is also logged whenever that band's pool grows. With keepRing, the drained tail and
 * tank feed are kept as well, and FreeDecayLog replays the let-go rule over the same runs to mark
 * where free decays start and end.
 */
#include "realised-decay/LiveRun.h"

#include "realised-decay/ProcessorRig.h"

#include "editor/analysis/LetGoWatch.h"
#include "engine/publishing/LightFifo.h"

#include <algorithm>
#include <cmath>

namespace nimb::realised
{
namespace
{
using Marks = nimb::dsp::LightFifo::TailMarks;

// The free decays the measure's own rule finds in the ring, for an offline measure of the same
// stretches.
struct FreeDecayLog
{
    // Fed the same tail and feed runs as the measure, so its let-go and returned changes follow
    // the measure's own rule.
    nimb::ui::LetGoWatch watch;
    Marks last;
    // Counts every sample followed, settled or not, so starts and ends index straight into
    // Timeline::tail, which receives the same runs.
    int position = 0;
    std::vector<int> starts, ends;

    void follow (const float* tail, const float* feed, int count, const Marks& marks)
    {
        // A new break count, new settings, or an unsettled run abandons any open decay and
        // restarts the watch, so no decay spans a break or a settings change.
        if (marks.breaks != last.breaks || marks.settings != last.settings || ! marks.settled)
            drop();
        last = marks;
        for (int i = 0; i < count; ++i, ++position)
        {
            // Unsettled samples still advance position but are not shown to the watch.
            if (! marks.settled)
                continue;
            const auto change = watch.push (tail[i], feed[i]);
            if (change == nimb::ui::LetGoWatch::Change::letGo)
                starts.push_back (position);
            else if (change == nimb::ui::LetGoWatch::Change::returned)
                ends.push_back (position);
        }
    }

    // An unmatched start is discarded so that starts and ends stay paired one to one.
    void drop()
    {
        if (starts.size() > ends.size())
            starts.pop_back();
        watch.reset();
    }

    // A decay still open when the program ends is closed at the last position, so each start has
    // an end.
    void close()
    {
        if (starts.size() > ends.size())
            ends.push_back (position);
    }
};
} // namespace

Timeline playThroughDisplay (const Setting& setting, const Program& program, double programSeconds,
                             const std::vector<TimedChange>& changes, bool keepRing)
{
    ProcessorRig rig (setting);
    nimb::ui::RealisedDecayMeasure measure;
    measure.setSampleRate (setting.rate);
    FreeDecayLog log;
    log.watch.prepare (setting.rate);

    Timeline timeline;
    timeline.programSeconds = programSeconds;
    if (keepRing)
        timeline.tail.reserve ((size_t) program.size());

    // Sorted on a copy, so callers may pass changes in any order.
    auto pending = changes;
    std::sort (pending.begin(), pending.end(), [] (const auto& a, const auto& b) { return a.atSeconds < b.atSeconds; });
    size_t nextChange = 0;

    // Display frame length in samples, e.g. 48000 / 60 = 800.
    const auto samplesPerFrame = setting.rate / timeline.framesPerSecond;
    std::vector<float> left ((size_t) setting.hostBlock), right (left.size());
    std::vector<float> tail ((size_t) nimb::dsp::LightFifo::capacity), feed (tail.size()), tankFeed (tail.size());
    auto& fifo = rig.processor().getLightFifo();
    // Each band's pool count at the previous frame. When a frame's count differs, only the pool's
    // latest fit is logged, even if several were added in that frame.
    std::array<int, numBands> fitsSeen {};

    // Pops runs until the FIFO is empty and feeds each run to the measure. The measure is then
    // read once, making one frame.
    const auto drainFrame = [&] {
        Marks marks;
        for (int got; (got = fifo.popRun (tail.data(), tankFeed.data(), feed.data(), (int) tail.size(), marks)) > 0;)
        {
            measure.append (tail.data(), feed.data(), got, marks);
            if (keepRing)
            {
                timeline.tail.insert (timeline.tail.end(), tail.begin(), tail.begin() + got);
                timeline.tankFeed.insert (timeline.tankFeed.end(), tankFeed.begin(), tankFeed.begin() + got);
                log.follow (tail.data(), feed.data(), got, marks);
            }
        }
        std::array<nimb::ui::RealisedDecayMeasure::Reading, numBands> readings;
        for (int band = 0; band < numBands; ++band)
        {
            readings[(size_t) band] = measure.reading (band);
            const auto& pool = measure.poolOf (band);
            if (pool.added() != fitsSeen[(size_t) band])
                timeline.fits.push_back ({ (int) timeline.frames.size(), band, pool.latest() });
            fitsSeen[(size_t) band] = pool.added();
        }
        timeline.frames.push_back (readings);
    };

    for (int position = 0; position < program.size();)
    {
        // A change applies at the start of the first block whose first sample is at or after the
        // change time. For example, with 512-sample blocks at 48 kHz, a change at 0.01 s (sample
        // 480) takes effect at sample 512.
        while (nextChange < pending.size() && pending[nextChange].atSeconds * setting.rate <= position)
        {
            rig.set (pending[nextChange].value.id, pending[nextChange].value.value);
            ++nextChange;
        }

        // The last block is shorter when the program length is not a multiple of the host block.
        const auto n = std::min (setting.hostBlock, program.size() - position);
        std::copy_n (program.left.data() + position, n, left.data());
        std::copy_n (program.right.data() + position, n, right.data());
        rig.process (left.data(), right.data(), n);
        position += n;

        // Frames are drained only once their end has been processed. With 800-sample frames and
        // 512-sample blocks, nothing is drained at 512, and one frame is drained at 1024. A block
        // longer than a frame yields several frames; the later ones find the FIFO empty and repeat
        // the readings.
        while ((double) (timeline.frames.size() + 1) * samplesPerFrame <= position)
            drainFrame();
    }

    if (keepRing)
    {
        log.close();
        timeline.freeDecayStarts = log.starts;
        timeline.freeDecayEnds = log.ends;
    }
    return timeline;
}
} // namespace nimb::realised

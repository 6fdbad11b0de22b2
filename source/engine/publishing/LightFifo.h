#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace nimb::dsp
{

// Single-producer single-consumer ring carrying the mono wet signal from the
// audio thread to the display, and beside each wet sample the mono signal that
// entered the tank with it, so that a reader can hold what came out against
// what went in. The storage exists from construction, so a
// reader may attach at any time; only the consumer ever moves the read index.
//
// With each block of wet samples goes a record (the producer pays a store,
// not a pass over the block): the level of what fed the tail over the block,
// and the marks a reader needs to tell where the tail rang on its own - how
// many breaks the stream had before the block, which settings the tail rang
// under, and whether it had settled to them.
class LightFifo
{
public:
    static constexpr int capacity = 16384;

    // What the producer says about the tail of the samples it pushes.
    struct TailState
    {
        std::uint32_t settings = 0; // moves whenever a setting that shapes the decay moved
        bool settled = true;        // false while the tail is still following a change
    };

    // What the reader learns about a run of samples: the producer's state and
    // the breaks the stream had before them.
    struct TailMarks
    {
        std::uint32_t breaks = 0;
        std::uint32_t settings = 0;
        bool settled = true;

        bool operator== (const TailMarks& other) const noexcept
        {
            return breaks == other.breaks && settings == other.settings && settled == other.settled;
        }
        bool operator!= (const TailMarks& other) const noexcept { return ! (*this == other); }
    };

    LightFifo()
        : storage (static_cast<std::size_t> (capacity), 0.0f),
          feedStorage (static_cast<std::size_t> (capacity), 0.0f),
          records (static_cast<std::size_t> (capacity))
    {
    }

    // Producer: appends what fits and drops the rest (a break). Returns the
    // number written. `level` is the peak of what fed the tail over the block.
    int push (const float* values, int count, float level = 0.0f) noexcept { return push (values, count, level, tailState); }

    int push (const float* values, int count, float level, TailState state) noexcept
    {
        return push (values, nullptr, count, level, state);
    }

    // The same with what entered the tank beside each value (`feeds` may be
    // null: nothing entered).
    int push (const float* values, const float* feeds, int count, float level, TailState state) noexcept
    {
        tailState = state;
        const int write = writeIndex.load (std::memory_order_relaxed);
        const int read = readIndex.load (std::memory_order_acquire);
        int free = read - write;
        if (free <= 0)
            free += capacity;
        free -= 1;

        const int toWrite = count < free ? count : free;
        for (int i = 0; i < toWrite; ++i)
            storage[static_cast<std::size_t> ((write + i) & (capacity - 1))] = values[i];
        for (int i = 0; i < toWrite; ++i)
            feedStorage[static_cast<std::size_t> ((write + i) & (capacity - 1))] = feeds != nullptr ? feeds[i] : 0.0f;
        if (toWrite > 0)
            recordBlock (toWrite, level, state);
        if (toWrite < count)
            countBreak();

        int newWrite = write + toWrite;
        if (newWrite >= capacity)
            newWrite -= capacity;
        writeIndex.store (newWrite, std::memory_order_release);
        return toWrite;
    }

    // Producer: the tail was cut (its state cleared) between the samples
    // pushed so far and the next ones.
    void markBreak() noexcept { countBreak(); }

    // Producer: asks the consumer to discard everything written so far (the
    // stream restarted), instead of touching the read index itself. Values
    // pushed after the request are kept.
    void requestSkip() noexcept
    {
        countBreak();
        skipTarget.store (writeIndex.load (std::memory_order_relaxed), std::memory_order_relaxed);
        skipRequested.store (true, std::memory_order_release);
    }

    // Consumer: copies up to maxCount values out. Returns the number read.
    int pop (float* destination, int maxCount) noexcept { return pop (destination, nullptr, maxCount); }

    // Consumer: the same, with each value's level into `levelDestination` (may be null).
    int pop (float* destination, float* levelDestination, int maxCount) noexcept
    {
        const int toRead = beginRead (maxCount);
        return finishRead (destination, nullptr, levelDestination, toRead);
    }

    // Consumer: the same, but only as far as the samples share their marks,
    // which go into `marks`: a reader that acts on a break or a change of the
    // tail's state meets it exactly where it lies in the stream.
    int popRun (float* destination, float* levelDestination, int maxCount, TailMarks& marks) noexcept
    {
        return popRun (destination, nullptr, levelDestination, maxCount, marks);
    }

    // The same with what entered the tank beside each value (into `feedDestination`, may be null).
    int popRun (float* destination, float* feedDestination, float* levelDestination, int maxCount, TailMarks& marks) noexcept
    {
        const int toRead = beginRead (maxCount);
        if (toRead <= 0)
            return 0;
        advanceRecordsTo (samplesRead);
        marks = current.marks;
        return finishRead (destination, feedDestination, levelDestination, runLength (toRead));
    }

    // How often the stream has broken so far: a restart asked for, values
    // dropped because the ring was full, or the tail cut. A reader that sees
    // the count move knows the values it holds may not run on into the ones
    // it reads next.
    int getBreakCount() const noexcept { return static_cast<int> (breaks.load (std::memory_order_relaxed)); }

    int getNumReady() const noexcept
    {
        const int ready = writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire);
        return ready < 0 ? ready + capacity : ready;
    }

private:
    // A block's first sample, counted since construction (wrapping), its level and its marks.
    struct BlockRecord
    {
        std::uint32_t start = 0;
        float level = 0.0f;
        TailMarks marks;
    };

    // Consumer: serves a pending skip and returns how many values may be read.
    int beginRead (int maxCount) noexcept
    {
        // The write index is loaded before the skip request: a skip landing
        // after this load names a target at or beyond it, so the read below
        // never runs past the skip target and then gets moved back to it,
        // which would deliver the same samples twice.
        readLimit = writeIndex.load (std::memory_order_acquire);
        int read = readIndex.load (std::memory_order_relaxed);
        if (skipRequested.exchange (false, std::memory_order_acq_rel))
        {
            const int target = skipTarget.load (std::memory_order_relaxed);
            if (distance (read, target) <= distance (read, readLimit))
            {
                samplesRead += static_cast<std::uint32_t> (distance (read, target));
                read = target;
                readIndex.store (read, std::memory_order_release);
                // The skipped blocks' records go with their samples, even when nothing new
                // follows yet: left behind, they would pile up past the records' ring.
                dropRecordsBefore (samplesRead);
            }
            else
            {
                // Written after our look at the write index: serve it next time.
                skipRequested.store (true, std::memory_order_release);
            }
        }

        int ready = readLimit - read;
        if (ready < 0)
            ready += capacity;
        return maxCount < ready ? maxCount : ready;
    }

    int finishRead (float* destination, float* feedDestination, float* levelDestination, int toRead) noexcept
    {
        const int read = readIndex.load (std::memory_order_relaxed);
        for (int i = 0; i < toRead; ++i)
            destination[i] = storage[static_cast<std::size_t> ((read + i) & (capacity - 1))];
        if (feedDestination != nullptr)
            for (int i = 0; i < toRead; ++i)
                feedDestination[i] = feedStorage[static_cast<std::size_t> ((read + i) & (capacity - 1))];
        readLevels (levelDestination, toRead);

        readIndex.store ((read + toRead) & (capacity - 1), std::memory_order_release);
        return toRead;
    }

    // Producer: one record per block written. A record is never overwritten unread: there are
    // never more blocks waiting than samples, and the ring holds fewer samples than records.
    void recordBlock (int written, float level, TailState state) noexcept
    {
        const auto block = blocksWritten.load (std::memory_order_relaxed);
        const TailMarks marks { breaks.load (std::memory_order_relaxed), state.settings, state.settled };
        records[static_cast<std::size_t> (block & (capacity - 1))] = { samplesWritten, level, marks };
        blocksWritten.store (block + 1, std::memory_order_release);
        samplesWritten += static_cast<std::uint32_t> (written);
    }

    // Consumer: moves past every record that starts at or before `sample`.
    void advanceRecordsTo (std::uint32_t sample) noexcept
    {
        const auto available = blocksWritten.load (std::memory_order_acquire);
        while (blocksRead != available)
        {
            const auto& record = records[static_cast<std::size_t> (blocksRead & (capacity - 1))];
            if (static_cast<std::int32_t> (record.start - sample) > 0)
                break;
            current = record;
            ++blocksRead;
        }
    }

    void dropRecordsBefore (std::uint32_t sample) noexcept { advanceRecordsTo (sample - 1); }

    // Consumer: how many of the next `count` samples share the marks of the first.
    int runLength (int count) const noexcept
    {
        const auto available = blocksWritten.load (std::memory_order_acquire);
        for (auto block = blocksRead; block != available; ++block)
        {
            const auto& record = records[static_cast<std::size_t> (block & (capacity - 1))];
            const auto offset = static_cast<std::int32_t> (record.start - samplesRead);
            if (offset >= count)
                break;
            if (record.marks != current.marks)
                return offset;
        }
        return count;
    }

    // Consumer: the level of each of the next `count` samples (into `destination` when given),
    // moving past the records of the blocks they belong to.
    void readLevels (float* destination, int count) noexcept
    {
        if (destination == nullptr)
        {
            if (count > 0)
                advanceRecordsTo (samplesRead + static_cast<std::uint32_t> (count - 1));
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                advanceRecordsTo (samplesRead + static_cast<std::uint32_t> (i));
                destination[i] = current.level;
            }
        }

        samplesRead += static_cast<std::uint32_t> (count);
    }

    // Only the producer writes the count.
    void countBreak() noexcept { breaks.store (breaks.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

    static int distance (int from, int to) noexcept { return (to - from) & (capacity - 1); }

    static_assert ((capacity & (capacity - 1)) == 0, "capacity must be a power of two");

    std::vector<float> storage, feedStorage;
    std::vector<BlockRecord> records;
    std::atomic<std::uint32_t> blocksWritten { 0 };
    std::uint32_t samplesWritten = 0;              // the producer's
    TailState tailState;                           // the producer's
    std::uint32_t samplesRead = 0, blocksRead = 0; // the consumer's
    BlockRecord current;                           // the consumer's: the record of the last sample read
    int readLimit = 0;                             // the consumer's
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> skipTarget { 0 };
    std::atomic<bool> skipRequested { false };
    std::atomic<std::uint32_t> breaks { 0 };
};

} // namespace nimb::dsp

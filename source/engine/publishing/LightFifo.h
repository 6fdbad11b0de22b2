#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace nimb::dsp
{

// Single-producer single-consumer ring carrying the mono wet signal from the
// audio thread to the display. The storage exists from construction, so a
// reader may attach at any time; only the consumer ever moves the read index.
//
// With each block of wet samples goes the level of the dry input that produced
// it, one record per block (the producer pays a store, not a pass over the
// block), and the reader hands each sample its block's level: it can tell
// where the tail rings on its own.
class LightFifo
{
public:
    static constexpr int capacity = 16384;

    LightFifo()
        : storage (static_cast<std::size_t> (capacity), 0.0f),
          blockLevels (static_cast<std::size_t> (capacity))
    {
    }

    // Producer: appends what fits and drops the rest. Returns the number written.
    // `dryLevel` is the dry input's peak over the block the values belong to.
    int push (const float* values, int count, float dryLevel = 0.0f) noexcept
    {
        const int write = writeIndex.load (std::memory_order_relaxed);
        const int read = readIndex.load (std::memory_order_acquire);
        int free = read - write;
        if (free <= 0)
            free += capacity;
        free -= 1;

        const int toWrite = count < free ? count : free;
        for (int i = 0; i < toWrite; ++i)
            storage[static_cast<std::size_t> ((write + i) & (capacity - 1))] = values[i];
        if (toWrite > 0)
            recordBlock (toWrite, dryLevel);
        if (toWrite < count)
            countBreak();

        int newWrite = write + toWrite;
        if (newWrite >= capacity)
            newWrite -= capacity;
        writeIndex.store (newWrite, std::memory_order_release);
        return toWrite;
    }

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

    // Consumer: the same, with each value's dry level into `dryDestination` (may be null).
    int pop (float* destination, float* dryDestination, int maxCount) noexcept
    {
        // The write index is loaded before the skip request: a skip landing
        // after this load names a target at or beyond it, so the read below
        // never runs past the skip target and then gets moved back to it,
        // which would deliver the same samples twice.
        const int write = writeIndex.load (std::memory_order_acquire);
        int read = readIndex.load (std::memory_order_relaxed);
        if (skipRequested.exchange (false, std::memory_order_acq_rel))
        {
            const int target = skipTarget.load (std::memory_order_relaxed);
            if (distance (read, target) <= distance (read, write))
            {
                samplesRead += static_cast<std::uint32_t> (distance (read, target));
                read = target;
                readIndex.store (read, std::memory_order_release);
            }
            else
            {
                // Written after our look at the write index: serve it next time.
                skipRequested.store (true, std::memory_order_release);
            }
        }

        int ready = write - read;
        if (ready < 0)
            ready += capacity;

        const int toRead = maxCount < ready ? maxCount : ready;
        for (int i = 0; i < toRead; ++i)
            destination[i] = storage[static_cast<std::size_t> ((read + i) & (capacity - 1))];
        readBlockLevels (dryDestination, toRead);

        readIndex.store ((read + toRead) & (capacity - 1), std::memory_order_release);
        return toRead;
    }

    // How often the stream has broken so far: a restart asked for, or values
    // dropped because the ring was full. A reader that sees the count move
    // knows the values it holds may not run on into the ones it reads next.
    int getBreakCount() const noexcept { return breaks.load (std::memory_order_relaxed); }

    int getNumReady() const noexcept
    {
        const int ready = writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire);
        return ready < 0 ? ready + capacity : ready;
    }

private:
    // A block's first sample, counted since construction (wrapping), and its dry level.
    struct BlockLevel
    {
        std::uint32_t start = 0;
        float level = 0.0f;
    };

    // Producer: one record per block written. A record is never overwritten unread: there are
    // never more blocks waiting than samples, and the ring holds fewer samples than records.
    void recordBlock (int written, float level) noexcept
    {
        const auto block = blocksWritten.load (std::memory_order_relaxed);
        blockLevels[static_cast<std::size_t> (block & (capacity - 1))] = { samplesWritten, level };
        blocksWritten.store (block + 1, std::memory_order_release);
        samplesWritten += static_cast<std::uint32_t> (written);
    }

    // Consumer: the level of each of the next `count` samples (into `destination` when given),
    // moving past the records of the blocks they belong to.
    void readBlockLevels (float* destination, int count) noexcept
    {
        const auto available = blocksWritten.load (std::memory_order_acquire);
        const auto advanceTo = [&] (std::uint32_t sample)
        {
            while (blocksRead != available)
            {
                const auto& block = blockLevels[static_cast<std::size_t> (blocksRead & (capacity - 1))];

                if (static_cast<std::int32_t> (block.start - sample) > 0)
                    break;

                currentLevel = block.level;
                ++blocksRead;
            }
        };

        if (destination == nullptr)
        {
            if (count > 0)
                advanceTo (samplesRead + static_cast<std::uint32_t> (count - 1));
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                advanceTo (samplesRead + static_cast<std::uint32_t> (i));
                destination[i] = currentLevel;
            }
        }

        samplesRead += static_cast<std::uint32_t> (count);
    }

    // Only the producer writes the count.
    void countBreak() noexcept { breaks.store (breaks.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

    static int distance (int from, int to) noexcept { return (to - from) & (capacity - 1); }

    static_assert ((capacity & (capacity - 1)) == 0, "capacity must be a power of two");

    std::vector<float> storage;
    std::vector<BlockLevel> blockLevels;
    std::atomic<std::uint32_t> blocksWritten { 0 };
    std::uint32_t samplesWritten = 0;                       // the producer's
    std::uint32_t samplesRead = 0, blocksRead = 0;          // the consumer's
    float currentLevel = 0.0f;                              // the consumer's
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> skipTarget { 0 };
    std::atomic<bool> skipRequested { false };
    std::atomic<int> breaks { 0 };
};

} // namespace nimb::dsp

#pragma once

#include <atomic>
#include <vector>

namespace nimb::dsp
{

// Single-producer single-consumer ring carrying the mono wet signal from the
// audio thread to the display. The storage exists from construction, so a
// reader may attach at any time; only the consumer ever moves the read index.
//
// Beside each wet sample sits the level of the dry input of the block that
// produced it (one value per block, so the producer pays a fill, not a
// measurement): a reader can tell where the tail rings on its own.
class LightFifo
{
public:
    static constexpr int capacity = 16384;

    LightFifo()
        : storage (static_cast<std::size_t> (capacity), 0.0f),
          dryLevels (static_cast<std::size_t> (capacity), 0.0f)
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
        for (int i = 0; i < toWrite; ++i)
            dryLevels[static_cast<std::size_t> ((write + i) & (capacity - 1))] = dryLevel;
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
        if (dryDestination != nullptr)
            for (int i = 0; i < toRead; ++i)
                dryDestination[i] = dryLevels[static_cast<std::size_t> ((read + i) & (capacity - 1))];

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
    // Only the producer writes the count.
    void countBreak() noexcept { breaks.store (breaks.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

    static int distance (int from, int to) noexcept { return (to - from) & (capacity - 1); }

    static_assert ((capacity & (capacity - 1)) == 0, "capacity must be a power of two");

    std::vector<float> storage;
    std::vector<float> dryLevels;
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> skipTarget { 0 };
    std::atomic<bool> skipRequested { false };
    std::atomic<int> breaks { 0 };
};

} // namespace nimb::dsp

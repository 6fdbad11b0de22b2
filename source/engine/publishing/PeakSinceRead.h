#pragma once

#include <atomic>
#include <limits>

namespace nimb::dsp
{

// A peak level in dB handed from the audio thread to a reader that looks far
// less often than blocks arrive (a display frame spans several blocks). The
// reader takes the highest level published since its previous take, so a
// transient in any one block reaches it; when no block came in between (the
// host's blocks are longer than a frame) it gets the latest block's level
// again. Lock-free both ways: the audio thread raises a word with a
// compare-exchange and the reader swaps it back to empty.
class PeakSinceRead
{
public:
    explicit PeakSinceRead (float initialDb) noexcept : latest (initialDb) {}

    // Audio thread: one block's (or control period's) peak.
    void publish (float db) noexcept
    {
        latest.store (db, std::memory_order_relaxed);
        float highest = sinceTake.load (std::memory_order_relaxed);
        while (db > highest && ! sinceTake.compare_exchange_weak (highest, db, std::memory_order_relaxed))
        {
        }
    }

    // The one consuming reader: the highest level since its last take.
    float take() noexcept
    {
        const float highest = sinceTake.exchange (nothingNew, std::memory_order_relaxed);
        return highest == nothingNew ? latest.load (std::memory_order_relaxed) : highest;
    }

    // Any other reader: the same without consuming it.
    float look() const noexcept
    {
        const float highest = sinceTake.load (std::memory_order_relaxed);
        return highest == nothingNew ? latest.load (std::memory_order_relaxed) : highest;
    }

private:
    static constexpr float nothingNew = -std::numeric_limits<float>::infinity();

    std::atomic<float> latest;
    std::atomic<float> sinceTake { nothingNew };
};

} // namespace nimb::dsp

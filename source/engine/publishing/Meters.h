#pragma once

#include "engine/publishing/PeakSinceRead.h"

#include <atomic>

namespace nimb::dsp
{

// Levels the audio thread publishes for the editor, once per block (once per
// control period of audio when the host's blocks are shorter). The peaks
// hold the highest level since the editor's last look, so that no block's
// transient goes unseen; the RMS levels cover the latest 0.3 s of audio, so
// they do not depend on the block size or on when they are read. Every value
// is lock-free: a reader never blocks and never sees a torn value.
struct Meters
{
    static constexpr float floorDb = -100.0f;

    PeakSinceRead inPeakDb { floorDb };
    std::atomic<float> inRmsDb { floorDb };
    PeakSinceRead outPeakDb { floorDb };
    std::atomic<float> outRmsDb { floorDb };
    std::atomic<float> wetRmsDb { floorDb };
    std::atomic<float> duckDb { 0.0f };
    std::atomic<float> freezeAmount { 0.0f };

    static void publish (std::atomic<float>& meter, float value) noexcept { meter.store (value, std::memory_order_relaxed); }
    static float read (const std::atomic<float>& meter) noexcept { return meter.load (std::memory_order_relaxed); }
};

} // namespace nimb::dsp

#pragma once

#include <atomic>

namespace nimb::dsp
{

// Levels the audio thread publishes once per block (once per control period
// of audio when the host's blocks are shorter) for the editor; each value
// is a single relaxed atomic, so a reader never blocks and never sees a torn value.
struct Meters
{
    static constexpr float floorDb = -100.0f;

    std::atomic<float> inPeakDb { floorDb };
    std::atomic<float> inRmsDb { floorDb };
    std::atomic<float> outPeakDb { floorDb };
    std::atomic<float> outRmsDb { floorDb };
    std::atomic<float> wetRmsDb { floorDb };
    std::atomic<float> duckDb { 0.0f };
    std::atomic<float> freezeAmount { 0.0f };

    static void publish (std::atomic<float>& meter, float value) noexcept { meter.store (value, std::memory_order_relaxed); }
    static float read (const std::atomic<float>& meter) noexcept { return meter.load (std::memory_order_relaxed); }
};

} // namespace nimb::dsp

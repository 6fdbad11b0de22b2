/*
 * Smooths peak and RMS levels with per-frame rates scaled to the real elapsed time, then runs the
 * peak hold from the smoothed peak. It repaints only on visible movement, by comparing against the
 * last shown values.
 */
#include "editor/window/MeterBallistics.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
constexpr float repaintThresholdDb = 0.02f;

// Shares of the distance covered per nominal frame.
constexpr float peakRise = 0.85f, peakFall = 0.24f;
constexpr float rmsRise = 0.5f, rmsFall = 0.14f;

float follow (float smoothed, float target, float rise, float fall, double elapsedMs)
{
    // The rise or fall rate is chosen by direction; a rising RMS target covers half of the
    // distance per nominal frame.
    return smoothed + (target - smoothed) * approachOver (target > smoothed ? rise : fall, elapsedMs);
}

void advanceHold (plexa::glass::FlatMeter& meter, double elapsedMs)
{
    // A smoothed peak that reaches the hold value lifts the hold and restarts its full timer.
    if (meter.smoothPeakDb >= meter.holdDb)
    {
        meter.holdDb = meter.smoothPeakDb;
        meter.holdMsLeft = meterHoldMs;
        return;
    }

    // The part of this step that lies beyond the hold is spent sinking.
    meter.holdMsLeft -= elapsedMs;

    if (meter.holdMsLeft >= 0.0)
        return;

    // Only the overshoot sinks: with 10 ms left and a 26 ms step, 16 ms sink by 42 × 16 / 1000 =
    // 0.672 dB, never below the smoothed peak.
    const auto sinking = -meter.holdMsLeft;
    meter.holdMsLeft = 0.0;
    meter.holdDb = std::fmax (meter.holdDb - (float) (meterHoldFallDbPerSecond * sinking / 1000.0), meter.smoothPeakDb);
}
} // namespace

bool advanceMeter (plexa::glass::FlatMeter& meter, float peakDb, float rmsDb, double elapsedMs)
{
    // A NaN, infinite or negative step counts as zero, so the levels are stored but nothing moves.
    elapsedMs = std::isfinite (elapsedMs) ? std::fmax (0.0, elapsedMs) : 0.0;

    meter.peakDb = peakDb;
    meter.rmsDb = rmsDb;
    meter.smoothPeakDb = follow (meter.smoothPeakDb, peakDb, peakRise, peakFall, elapsedMs);
    meter.smoothRmsDb = follow (meter.smoothRmsDb, rmsDb, rmsRise, rmsFall, elapsedMs);
    advanceHold (meter, elapsedMs);

    const auto moved = std::abs (meter.smoothPeakDb - meter.shownPeakDb) > repaintThresholdDb
                    || std::abs (meter.smoothRmsDb - meter.shownRmsDb) > repaintThresholdDb
                    || std::abs (meter.holdDb - meter.shownHoldDb) > repaintThresholdDb;

    // The shown values change only when something passes the threshold, so small drifts add up
    // until they cross it instead of being lost.
    if (moved)
    {
        meter.shownPeakDb = meter.smoothPeakDb;
        meter.shownRmsDb = meter.smoothRmsDb;
        meter.shownHoldDb = meter.holdDb;
    }

    return moved;
}
} // namespace nimb::ui

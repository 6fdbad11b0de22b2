/*
 * Smooths peak and RMS towards each tick's levels, runs a peak hold and reports whether anything
 * moved by more than 0.02 dB since it was last shown.
 */
#include "MeterBallistics.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
constexpr int holdTicks = 24;
constexpr float holdFallDbPerTick = 0.7f;
constexpr float repaintThresholdDb = 0.02f;

float follow (float smoothed, float target, float rise, float fall)
{
    // Moves the value a share of the way to the target: from -20 towards -10 with rise 0.85 gives
    // -11.5.
    return smoothed + (target - smoothed) * (target > smoothed ? rise : fall);
}
} // namespace

bool advanceMeter (plexa::glass::FlatMeter& meter, float peakDb, float rmsDb)
{
    meter.peakDb = peakDb;
    meter.rmsDb = rmsDb;
    meter.smoothPeakDb = follow (meter.smoothPeakDb, peakDb, 0.85f, 0.24f);
    meter.smoothRmsDb = follow (meter.smoothRmsDb, rmsDb, 0.5f, 0.14f);

    if (meter.smoothPeakDb >= meter.holdDb)
    {
        meter.holdDb = meter.smoothPeakDb;
        meter.holdTicks = holdTicks;
    }
    else if (meter.holdTicks > 0)
    {
        --meter.holdTicks;
    }
    else
    {
        // The falling hold never drops below the smoothed peak.
        meter.holdDb = std::fmax (meter.holdDb - holdFallDbPerTick, meter.smoothPeakDb);
    }

    // The comparison is against the last shown values, so a slow drift builds up until it passes
    // the threshold.
    const auto moved = std::abs (meter.smoothPeakDb - meter.shownPeakDb) > repaintThresholdDb
                    || std::abs (meter.smoothRmsDb - meter.shownRmsDb) > repaintThresholdDb
                    || std::abs (meter.holdDb - meter.shownHoldDb) > repaintThresholdDb;

    if (moved)
    {
        meter.shownPeakDb = meter.smoothPeakDb;
        meter.shownRmsDb = meter.smoothRmsDb;
        meter.shownHoldDb = meter.holdDb;
    }

    return moved;
}
} // namespace nimb::ui

#pragma once

#include "editor/FrameTiming.h"
#include "glass/FlatMeter.h"

namespace nimb::ui
{
/** Moves a level meter by `elapsedMs`: fast rise and slower fall for peak and RMS, a peak hold
    of 0.4 s that then sinks at 42 dB a second, the same at any frame rate. True when the meter
    moved enough to be repainted (0.02 dB); the shown values are then updated too. */
bool advanceMeter (plexa::glass::FlatMeter& meter, float peakDb, float rmsDb, double elapsedMs = nominalFrameMs);

/** How long the peak hold stays before it sinks, and how fast it sinks then. */
inline constexpr double meterHoldMs = 400.0;
inline constexpr double meterHoldFallDbPerSecond = 42.0;
} // namespace nimb::ui

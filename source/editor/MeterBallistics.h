#pragma once

#include "glass/FlatMeter.h"

namespace nimb::ui
{
/** One tick of a level meter's motion: fast rise and slower fall for peak and RMS, a peak hold of
    24 ticks that then sinks 0.7 dB a tick. True when the meter moved enough to be repainted
    (0.02 dB); the shown values are then updated too. */
bool advanceMeter (plexa::glass::FlatMeter& meter, float peakDb, float rmsDb);
} // namespace nimb::ui

#pragma once

#include <algorithm>
#include <cmath>

namespace nimb::ui
{
/** The decay display's frequency axis, logarithmic from 30 Hz to 18 kHz. The display, its
    spectral analysis and the atmosphere's light columns all place frequencies through it. */
struct FrequencyAxis
{
    static constexpr double lowestHz = 30.0, highestHz = 18000.0;

    /** Where `hz` lies: 0 at the lowest frequency, 1 at the highest (not clamped; 0 for none). */
    static double proportionOf (double hz) noexcept
    {
        return hz > 0.0 ? std::log (hz / lowestHz) / std::log (highestHz / lowestHz) : 0.0;
    }

    /** The frequency at `proportion` of the axis. */
    static double frequencyAt (double proportion) noexcept
    {
        return lowestHz * std::pow (highestHz / lowestHz, proportion);
    }
};

/** The decay display's ratio axis: x0.25 to x4, two octaves either side of x1. */
struct RatioAxis
{
    static constexpr double lowest = 0.25, highest = 4.0;

    /** -1 at x0.25 (and below, or for no number), 0 at x1, 1 at x4 (and above). */
    static double positionOf (double ratio) noexcept
    {
        return ! (ratio >= lowest) ? -1.0 : 0.5 * std::log2 (std::min (ratio, highest));
    }

    /** The ratio at `position`, limited to the axis. */
    static double ratioAt (double position) noexcept
    {
        return position < -1.0 ? lowest : std::pow (2.0, 2.0 * std::min (1.0, position));
    }
};
} // namespace nimb::ui

#pragma once

#include <cmath>

namespace nimb::ui
{
/** The editor's animations were tuned one step per frame at 60 frames a second. Displays tick
    anywhere from 30 to 144 times a second, so every step is scaled to the time that really
    passed: the same second looks the same at any frame rate. */
inline constexpr double nominalFrameMs = 1000.0 / 60.0;

/** How many nominal frames `elapsedMs` is worth. */
inline double nominalFramesIn (double elapsedMs) noexcept
{
    return elapsedMs / nominalFrameMs;
}

/** The share of the remaining distance that a value moving `perFrame` of it each nominal frame
    covers in `elapsedMs`: 1 - (1 - perFrame)^frames. */
inline float approachOver (float perFrame, double elapsedMs) noexcept
{
    return (float) (1.0 - std::pow (1.0 - (double) perFrame, nominalFramesIn (elapsedMs)));
}

/** The factor that a value multiplied by `perFrame` each nominal frame is multiplied by in `elapsedMs`. */
inline float decayOver (float perFrame, double elapsedMs) noexcept
{
    return (float) std::pow ((double) perFrame, nominalFramesIn (elapsedMs));
}
} // namespace nimb::ui

#include "FrameWatchdog.h"

#include "PaintWithoutVBlank.h"

namespace plexa::ui
{
void FrameWatchdog::checkAt (double nowSec)
{
    // While hidden, forget the watch: a window shown again gets a full grace period.
    if (isActive && ! isActive())
    {
        watchStartSec = -1.0;
        lastFallbackSec = -1.0;
        return;
    }

    if (watchStartSec < 0.0)
        watchStartSec = nowSec;

    if (nowSec - juce::jmax (lastVBlankSec, watchStartSec) < stallSeconds)
    {
        lastFallbackSec = -1.0;
        return;
    }

    // The first fallback frame claims one nominal period; later ones the measured interval,
    // capped so that a long pause (a blocked message thread) does not make animations jump.
    const auto frameMs = lastFallbackSec < 0.0 ? 1000.0 / juce::jmax (frameRateHz, 1)
                                               : juce::jlimit (0.0, longestFrameMs, (nowSec - lastFallbackSec) * 1000.0);
    lastFallbackSec = nowSec;
    ++fallbackFrames;

    if (onFrame)
        onFrame ((float) frameMs);

    // The frame's repaints would otherwise wait for a vertical blank that is not coming.
    paintPendingWithoutVBlank();
}
} // namespace plexa::ui

#pragma once

namespace plexa::ui
{
/** Paints now what every window of the process has waiting to be repainted.

    JUCE on Windows holds a window's repaints until the display's next vertical blank. Where
    none comes (Wine, whose DXGI never reports one; a display that sleeps) a window would keep
    its first frame for good, so the frames the watchdog drives itself paint through this.
    Elsewhere repaints never wait for the display, and this does nothing. */
void paintPendingWithoutVBlank();
} // namespace plexa::ui

/*
 * Raises a window and warps the pointer, each over a short-lived X connection of its own, syncing
 * before closing so the request reaches the server.
 */
#include "window/DesktopStacking.h"

#include <X11/Xlib.h>

namespace nimb::test
{
void raiseWindow (juce::Component& window)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        XRaiseWindow (display, (::Window) (juce::pointer_sized_uint) window.getWindowHandle());
        XSync (display, False);
        XCloseDisplay (display);
    }
}

void movePointerTo (juce::Point<int> screenPosition)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        // With None as the source window, the pointer moves to absolute root-window coordinates.
        XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, screenPosition.x, screenPosition.y);
        XSync (display, False);
        XCloseDisplay (display);
    }
}
} // namespace nimb::test

/*
 * Asks the X server directly, over a connection of its own, to focus the window.
 */
#include "window/DesktopFocus.h"

#include <X11/Xlib.h>

namespace nimb::test
{
void giveDesktopFocus (juce::Component& window)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        // CurrentTime keeps the server from ignoring the request as stale.
        XSetInputFocus (display, (::Window) (juce::pointer_sized_uint) window.getWindowHandle(), RevertToParent, CurrentTime);
        XSync (display, False);
        XCloseDisplay (display);
    }
}
} // namespace nimb::test

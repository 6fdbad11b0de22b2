#include "common/ScratchHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
// A bare virtual display has no window manager, so the window-manager atoms a desktop always
// has do not exist, and JUCE sets properties with atom 0 (BadAtom). Creating them makes the
// display look like a desktop's; the connection stays open so the server keeps them.
::Display* createWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);

    if (display != nullptr)
        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                                  "_MOTIF_WM_HINTS", "_NET_WM_NAME" })
            XInternAtom (display, name, False);

    return display;
}
} // namespace

// Runs under a virtual X display (xvfb-run): the editors open real windows.
int main (int argc, char** argv)
{
    const nimb::testing::ScratchHome home ("nimb-window-tests");
    // Shown editors start the daily update check; no test asks the maker's service. The check's own test
    // turns checks on for its checker and points it at this machine.
    ::setenv ("KALDER_NO_UPDATE_CHECK", "1", 1);
    auto* display = createWindowManagerAtoms();

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    if (display != nullptr)
        XCloseDisplay (display);

    return result;
}

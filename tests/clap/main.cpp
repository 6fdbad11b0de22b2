#include "common/ScratchHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Both copies of JUCE in this process (the test's and the plug-in's) may use Xlib from their threads.
    XInitThreads();

    // The editor must not reach for the update service; settings land in a scratch home.
    const nimb::testing::ScratchHome home ("nimb-clap-tests");
    ::setenv ("KALDER_NO_UPDATE_CHECK", "1", 1);

    ::testing::InitGoogleTest (&argc, argv);
    // The processor the plug-in is held against expects a message manager, as in a host.
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

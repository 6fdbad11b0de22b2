#include "common/ScratchHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // The plug-ins loaded from the installed trees keep their settings in a scratch home.
    const nimb::testing::ScratchHome home ("nimb-install-tests");
    ::setenv ("KALDER_NO_UPDATE_CHECK", "1", 1);

    ::testing::InitGoogleTest (&argc, argv);
    // Hosting expects a JUCE message manager.
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

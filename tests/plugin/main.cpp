#include "common/ScratchHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Hosting and the processor's parameter tree expect a JUCE message manager.
int main (int argc, char** argv)
{
    // User presets saved by the renderer's tests land in a scratch home.
    const nimb::testing::ScratchHome home ("nimb-plugin-tests");

    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor's parameter tree and every window expect a JUCE message
// manager. Settings and presets go to the Windows user's own folders, which a
// test run keeps apart by running in a Wine prefix of its own.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

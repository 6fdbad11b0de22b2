#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor's parameter tree expects a JUCE message manager.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

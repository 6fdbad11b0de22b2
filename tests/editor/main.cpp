#include "common/ScratchHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    // The controls read the shared settings file (tooltips, options).
    const nimb::testing::ScratchHome home ("nimb-editor-tests");

    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

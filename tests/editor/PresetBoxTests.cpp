// The preset box in the real editor: programs, user presets and the host's program changes, kept in step
// with the processor's record of what the window shows.

#include "editor/PresetTestKit.h"

#include "FactoryPresets.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "plugin/ProcessorTestKit.h"

#include <gtest/gtest.h>

namespace
{
struct PresetBox : ::testing::Test
{
    nimb::test::ScopedStandInDisplay screen;
    NimbReverbAudioProcessor processor;
    juce::File folder = juce::File (juce::String::fromUTF8 (processor.makeUserPresetAdapter().makeStore().directories.front().c_str()));
    std::unique_ptr<NimbReverbAudioProcessorEditor> editor;
    double nowMs = 1000.0;

    PresetBox()
    {
        folder.deleteRecursively();
        editor = std::make_unique<NimbReverbAudioProcessorEditor> (processor);
    }
    ~PresetBox() override
    {
        editor.reset();
        folder.deleteRecursively();
    }

    kalder::presets::PresetComboBox& box() { return editor->getPresetBox(); }
    kalder::presets::UserPresetMenu& menu() { return editor->getUserPresets(); }
    float value (const char* id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }
    void tick() { editor->advanceFrame (nowMs += 20.0); }

    void choose (int itemId)
    {
        box().handleResult (itemId);
        nimb::test::pumpMessagesFor (20);
    }

    int userItem (const juce::String& name)
    {
        box().buildPopup();
        const auto& entries = menu().getEntries();

        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name.toStdString())
                return 10100 + (int) i;

        return -1;
    }
};

TEST_F (PresetBox, ListsDefaultThenTheFactoryBanks)
{
    EXPECT_EQ (box().getItemText (0), "Default");
    EXPECT_EQ (box().getNumItems(), 44);
    EXPECT_EQ (box().getItemId (43), 44);
    EXPECT_EQ (box().getItemText (43), nimb::presets::factory.back().name);
    EXPECT_EQ (box().getSelectedId(), 1);
}

TEST_F (PresetBox, ChoosingAProgramSetsTheHostProgramAndItsSound)
{
    const auto& chosen = nimb::presets::factory[4];
    choose (6);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_EQ (value ("space"), (float) chosen.space);
    EXPECT_NEAR (value ("decay"), chosen.decay, 1.0e-4f);
    EXPECT_EQ (processor.getRecordedPreset().get().program, 5);
    EXPECT_EQ (box().getText(), chosen.name);
}

TEST_F (PresetBox, UserPresetAppliesUnderTheMixLockAndShowsItsName)
{
    nimb::test::setParameter (processor, "mix", 60.0f);
    nimb::test::setParameter (processor, "decay", 7.0f);
    ASSERT_TRUE (menu().saveAs ("Long Tail", false).ok());

    nimb::test::setParameter (processor, "decay", 1.0f);
    nimb::test::setParameter (processor, "mix", 15.0f);
    processor.setMixLock (true);
    choose (6);
    choose (userItem ("Long Tail"));

    EXPECT_NEAR (value ("decay"), 7.0f, 1.0e-4f);
    EXPECT_EQ (value ("mix"), 15.0f);
    EXPECT_EQ (box().getText(), "Long Tail");
    EXPECT_EQ (box().getSelectedId(), 0);
    EXPECT_EQ (processor.getRecordedPreset().get().userPreset, "Long Tail");

    // Picking the current program again undoes the user preset; the host's program stays.
    choose (6);
    EXPECT_NEAR (value ("decay"), nimb::presets::factory[4].decay, 1.0e-4f);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_TRUE (processor.getRecordedPreset().get().userPreset.isEmpty());
}

TEST_F (PresetBox, FollowsTheHostsProgramAndForgetsTheUserPreset)
{
    ASSERT_TRUE (menu().saveAs ("Mine", false).ok());
    choose (userItem ("Mine"));
    ASSERT_EQ (box().getText(), "Mine");

    processor.setCurrentProgram (9);
    tick();
    EXPECT_EQ (box().getSelectedId(), 10);
    EXPECT_TRUE (menu().getCurrentName().isEmpty());
    EXPECT_TRUE (processor.getRecordedPreset().get().userPreset.isEmpty());
}

TEST_F (PresetBox, AReopenedWindowShowsTheRecordedPresetAndChoosingItAppliesIt)
{
    processor.getRecordedPreset().set ({ -1, "Restored" });
    editor = std::make_unique<NimbReverbAudioProcessorEditor> (processor);
    EXPECT_EQ (box().getText(), "Restored");
    EXPECT_EQ (box().getSelectedId(), 0);

    // A restored session recorded program 3 while the host's current program is 0.
    processor.getRecordedPreset().set ({ 3, {} });
    editor = std::make_unique<NimbReverbAudioProcessorEditor> (processor);
    EXPECT_EQ (box().getSelectedId(), 4);

    choose (4);
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (value ("space"), (float) nimb::presets::factory[2].space);
}
} // namespace

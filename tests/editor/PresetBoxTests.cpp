// The preset box in the real editor: programs, user presets and the host's program changes, kept in step
// with the processor's record of what the window shows.

#include "editor/PresetTestKit.h"

#include "FactoryPresets.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/window/PluginEditor.h"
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

    // The box's text once the window has caught up.
    juce::String shown()
    {
        tick();
        return box().getText();
    }

    void switchSlot() { ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('a'))); }

    // "Save preset..." answered in its dialog, as the user does.
    void saveThroughTheDialog (const juce::String& name)
    {
        choose (10001);
        ASSERT_TRUE (nimb::test::answerDialog (menu(), 1, name));
    }
};

// A program's item is its program index + 1.
const auto& ballad = nimb::presets::factory[1];
constexpr int balladItem = 3;
const auto& lateProgram = nimb::presets::factory[7];
constexpr int lateItem = 9;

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

TEST_F (PresetBox, EachCompareSlotShowsItsOwnPreset)
{
    ASSERT_STREQ (ballad.name, "Ballad Plate");
    choose (balladItem);
    ASSERT_EQ (shown(), "Ballad Plate");

    // B holds other settings: the defaults it started with.
    switchSlot();
    EXPECT_EQ (shown(), "Default");

    choose (lateItem);
    switchSlot();
    EXPECT_EQ (shown(), "Ballad Plate");
    switchSlot();
    EXPECT_EQ (shown(), lateProgram.name);

    // COPY hands the other slot this one's preset, with its edits.
    nimb::test::setParameter (processor, "decay", 9.0f);
    ASSERT_EQ (shown(), juce::String (lateProgram.name) + " *");
    processor.copyToOtherSlot();
    switchSlot();
    EXPECT_EQ (shown(), juce::String (lateProgram.name) + " *");
}

TEST_F (PresetBox, PickingTheShownPresetAgainLoadsItAgain)
{
    choose (balladItem);
    nimb::test::setParameter (processor, "decay", 9.0f);
    ASSERT_EQ (shown(), "Ballad Plate *");

    choose (balladItem);
    EXPECT_NEAR (value ("decay"), ballad.decay, 1.0e-4f);
    EXPECT_EQ (shown(), "Ballad Plate");

    // Before the window marks an edit, too: the item still selected, picked once more, loads once more.
    nimb::test::setParameter (processor, "size", 150.0f);
    choose (balladItem);
    EXPECT_NEAR (value ("size"), ballad.size, 1.0e-4f);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
}

// Every popup lists the user presets again; a header already read is not read again.
TEST_F (PresetBox, AnotherPopupReadsNoPresetAgain)
{
    for (const auto* name : { "One", "Two", "Three" })
        ASSERT_TRUE (menu().saveAs (name, true).ok());

    box().buildPopup();
    EXPECT_EQ (menu().getEntries().size(), 3u);
    box().buildPopup();
    EXPECT_EQ (menu().getEntries().size(), 3u);
    EXPECT_EQ (menu().getHeaderCache().readsInLastListing(), 0);
}

// "Default" is picked like any preset: it loads the defaults after an edit and after another preset, and
// under the MIX lock keeps MIX; BYPASS and OUTPUT are no part of a preset.
TEST_F (PresetBox, PickingDefaultLoadsTheDefaults)
{
    constexpr int defaultItem = 1;
    const auto edit = [this]
    {
        for (const auto& [id, plain] : { std::pair { "decay", 9.0f }, { "size", 150.0f }, { "mix", 60.0f }, { "outTrim", -6.0f } })
            nimb::test::setParameter (processor, id, plain);
    };

    edit();
    choose (defaultItem);
    EXPECT_NEAR (value ("decay"), 2.0f, 1.0e-4f) << "picked again after an edit";
    EXPECT_NEAR (value ("size"), 100.0f, 1.0e-4f);
    EXPECT_NEAR (value ("mix"), 25.0f, 1.0e-4f);
    EXPECT_NEAR (value ("outTrim"), -6.0f, 1.0e-4f);
    EXPECT_EQ (shown(), "Default");

    choose (balladItem);
    processor.setMixLock (true);
    edit();
    choose (defaultItem);
    EXPECT_NEAR (value ("decay"), 2.0f, 1.0e-4f) << "picked after another preset";
    EXPECT_NEAR (value ("space"), 0.0f, 1.0e-4f);
    EXPECT_NEAR (value ("mix"), 60.0f, 1.0e-4f) << "held by the MIX lock";
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (shown(), "Default");
}

// The mark compares the settings with what the preset left, so it goes when they come back; BYPASS is no
// part of a preset, nor is MIX while the MIX lock holds it.
TEST_F (PresetBox, TheModifiedMarkFollowsTheSettings)
{
    choose (balladItem);

    const struct
    {
        const char* id;
        float value;
        bool mixLocked;
        const char* expected;
    } steps[] = {
        { "decay", 9.0f, false, "Ballad Plate *" },
        { "decay", ballad.decay, false, "Ballad Plate" },
        { "bypass", 1.0f, false, "Ballad Plate" },
        { "mix", 80.0f, true, "Ballad Plate" },
        { "mix", 80.0f, false, "Ballad Plate *" },
        { "mix", ballad.mix, false, "Ballad Plate" },
        { "freeze", 1.0f, false, "Ballad Plate *" },
    };

    for (const auto& step : steps)
    {
        processor.setMixLock (step.mixLocked);
        nimb::test::setParameter (processor, step.id, step.value);
        EXPECT_EQ (shown(), step.expected) << step.id << " = " << step.value;
    }

    // A user preset is marked the same way, and the popup still ticks it.
    ASSERT_TRUE (menu().saveAs ("Long Tail", false).ok());
    EXPECT_EQ (shown(), "Long Tail");
    nimb::test::setParameter (processor, "size", 40.0f);
    EXPECT_EQ (shown(), "Long Tail *");

    auto popup = box().buildPopup();
    bool ticked = false;
    for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
        ticked = ticked || (it.getItem().text == "Long Tail" && it.getItem().isTicked);
    EXPECT_TRUE (ticked);

    choose (userItem ("Long Tail"));
    EXPECT_EQ (shown(), "Long Tail");
}

// A standalone application restores the session it saved on quitting into a new processor before its window
// opens; a host reopening a project does the same.
TEST_F (PresetBox, ARestoredSessionShowsWhatEachSlotShowedWhenSaved)
{
    choose (balladItem);
    saveThroughTheDialog ("u one");
    ASSERT_EQ (shown(), "u one");

    switchSlot();
    choose (lateItem);
    nimb::test::setParameter (processor, "decay", 9.0f);
    switchSlot();

    juce::MemoryBlock session;
    processor.getStateInformation (session);

    // Restored while the window is open, too.
    choose (lateItem);
    processor.setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_EQ (shown(), "u one");
    editor.reset();

    NimbReverbAudioProcessor restarted;
    restarted.setStateInformation (session.getData(), (int) session.getSize());
    NimbReverbAudioProcessorEditor reopened (restarted);
    EXPECT_EQ (reopened.getPresetBox().getText(), "u one");

    ASSERT_TRUE (reopened.keyPressed (juce::KeyPress ('a')));
    reopened.advanceFrame (nowMs += 20.0);
    EXPECT_EQ (reopened.getPresetBox().getText(), juce::String (lateProgram.name) + " *");
}

// Once its file is deleted the box keeps no name that names nothing: it shows the program beside it, marked,
// as the settings are not that program's.
TEST_F (PresetBox, DeletingTheShownUserPresetShowsItsProgramMarked)
{
    choose (balladItem);
    saveThroughTheDialog ("Gone Soon");
    ASSERT_EQ (shown(), "Gone Soon");

    choose (10900 + userItem ("Gone Soon") - 10100);
    ASSERT_TRUE (nimb::test::answerDialog (menu(), 1));
    EXPECT_EQ (shown(), "Ballad Plate *");
    EXPECT_TRUE (processor.getRecordedPreset().get().userPreset.isEmpty());
}
} // namespace

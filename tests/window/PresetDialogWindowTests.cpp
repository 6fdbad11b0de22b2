// The preset dialogs in real windows: a dialog holds the input of its own editor only, and what the
// user types goes into its name field.

#include "window/PeerInput.h"

#include <gtest/gtest.h>

namespace
{
using nimb::test::DesktopEditor;
using nimb::test::PeerInput;
using nimb::test::pumpMessagesFor;

constexpr int saveItem = 10001; // the preset box's "Save preset..." item

constexpr int decayKnob = 2;

TEST (PresetDialogWindows, ADialogHoldsItsOwnEditorOnlyWhileAnotherInstanceGoesOnWorking)
{
    DesktopEditor first ({ 0, 0 }), second ({ 820, 0 });
    pumpMessagesFor (300.0);
    first.takeDesktopFocus();

    first.editor->getPresetBox().handleResult (saveItem);
    pumpMessagesFor (100.0);
    ASSERT_NE (first.editor->getUserPresets().getTopDialog(), nullptr);

    // The other instance's knob takes a drag while the dialog is open.
    const auto secondBefore = second.value ("decay");
    PeerInput (*second.editor).dragUp (second.editor->getHeroKnob (decayKnob), 60.0f);
    pumpMessagesFor (50.0);
    EXPECT_GT (second.value ("decay"), secondBefore);

    // The dialog's own editor waits for the answer.
    const auto firstBefore = first.value ("decay");
    PeerInput (*first.editor).dragUp (first.editor->getHeroKnob (decayKnob), 60.0f);
    pumpMessagesFor (50.0);
    EXPECT_EQ (first.value ("decay"), firstBefore);
    EXPECT_NE (first.editor->getUserPresets().getTopDialog(), nullptr);

    // Neither does the dialog's editor act on its own keys meanwhile ("f" is FREEZE there), not even when the
    // editor itself has the focus: they go into the dialog.
    first.editor->grabKeyboardFocus();
    PeerInput (*first.editor).type ("f");
    EXPECT_EQ (first.value ("freeze"), 0.0f);
    EXPECT_EQ (first.editor->getUserPresets().getTopDialog()->getTextFieldContents ("name"), "f");
}

TEST (PresetDialogWindows, TypedTextGoesIntoTheSaveDialogsNameFieldAndReturnSaves)
{
    DesktopEditor shown;
    pumpMessagesFor (300.0);
    shown.takeDesktopFocus();
    auto& presets = shown.editor->getUserPresets();
    ASSERT_TRUE (presets.saveAs ("Old Name", true).ok());

    // The click on the box focused it. While its menu is open the window may lose the desktop's focus; it gets
    // it back after "Save preset..." has opened the dialog, with the first key typed at the latest.
    auto& window = *shown.editor->getPeer();
    shown.editor->getPresetBox().grabKeyboardFocus();
    window.handleFocusLoss();
    shown.editor->getPresetBox().handleResult (saveItem);
    pumpMessagesFor (100.0);
    window.handleFocusGain();
    auto* dialog = presets.getTopDialog();
    ASSERT_NE (dialog, nullptr);
    auto* field = dialog->getTextField ("name");
    ASSERT_NE (field, nullptr);

    // The proposed name is selected in a focused field, so typing replaces it.
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getTotalNumChars()));

    PeerInput keys (*shown.editor);
    keys.type ("Warm Hall");
    EXPECT_EQ (field->getText(), "Warm Hall");
    keys.press (juce::KeyPress::returnKey);
    pumpMessagesFor (100.0);

    EXPECT_EQ (presets.getTopDialog(), nullptr);
    EXPECT_EQ (presets.getCurrentName(), "Warm Hall");
    kalder::presets::Entry saved;
    EXPECT_TRUE (shown.processor.makeUserPresetAdapter().makeStore().existingFor ("Warm Hall", saved));

    // Escape cancels: nothing is saved, and the keys reach the editor again.
    shown.editor->getPresetBox().handleResult (saveItem);
    pumpMessagesFor (100.0);
    ASSERT_NE (presets.getTopDialog(), nullptr);
    EXPECT_TRUE (presets.getTopDialog()->getTextField ("name")->hasKeyboardFocus (false));
    keys.type ("Never");
    keys.press (juce::KeyPress::escapeKey);
    pumpMessagesFor (100.0);
    EXPECT_EQ (presets.getTopDialog(), nullptr);
    EXPECT_FALSE (shown.processor.makeUserPresetAdapter().makeStore().existingFor ("Never", saved));
    EXPECT_TRUE (shown.editor->hasKeyboardFocus (true));

    for (const auto& entry : shown.processor.makeUserPresetAdapter().makeStore().list())
        juce::File (juce::String::fromUTF8 (entry.path.c_str())).deleteFile();
}
} // namespace

// The editor's shortcut sheet as a user reads it: the modifiers this keyboard has, and every row
// in view at the editor's sizes.

#include "editor/EditorTestKit.h"

#include "PluginProcessor.h"
#include "editor/window/EditorShortcuts.h"
#include "editor/window/PluginEditor.h"
#include "ui/ShortcutSheet.h"

#include <gtest/gtest.h>

namespace
{
// A linear search returning the key label of the first row whose description matches exactly. When
// nothing matches it returns a placeholder naming the missing description, so a failed EXPECT_EQ
// shows which row is absent.
juce::String labelOf (const plexa::ui::ShortcutSet& set, const char* description)
{
    for (const auto& row : set.getRows())
        if (row.description == description)
            return row.keyLabel;

    return "(no row \"" + juce::String (description) + "\")";
}

TEST (EditorShortcutSheet, NamesTheModifiersTheControlsTestForOnThisKeyboard)
{
   #if JUCE_MAC
    const juce::String command = "CMD";
   #else
    const juce::String command = "CTRL";   // the reset click is Control-click off macOS
   #endif

    // Each case pairs the proTools flag given to buildEditorShortcuts with the expected labels,
    // written with CMD. Without proTools the fine drag is SHIFT + drag and reset is CMD + click;
    // with it they become CMD + drag and ALT + click.
    struct Row { bool proTools; const char* fine; const char* reset; };
    for (const auto& row : { Row { false, "SHIFT + drag", "CMD + click" }, Row { true, "CMD + drag", "ALT + click" } })
    {
        plexa::ui::ShortcutSet set;
        nimb::ui::buildEditorShortcuts (set, row.proTools, [] {}, [] {}, [] {});
        // On macOS the replace leaves the label as written; elsewhere "CMD + drag" becomes "CTRL +
        // drag".
        const auto fine = juce::String (row.fine).replace ("CMD", command);
        const auto reset = juce::String (row.reset).replace ("CMD", command);

        EXPECT_EQ (labelOf (set, "Fine adjust, 10x finer"), fine);
        // Index 8 pins the row by position, so inserting or reordering rows ahead of it in
        // buildEditorShortcuts breaks this check.
        EXPECT_EQ (set.getRows()[8].keyLabel, fine);                  // the contour's fine drag
        EXPECT_EQ (labelOf (set, "Reset to default"), "Double-click / " + reset);
        // Typing is a single click on the value box, not a double-click.
        EXPECT_EQ (labelOf (set, "Type an exact value, e.g. 12k or 800ms"), "Click value box");

       #if ! JUCE_MAC
        // Off macOS no row may still say CMD, which catches a label that skipped the platform
        // substitution.
        for (const auto& r : set.getRows())
            EXPECT_FALSE (r.keyLabel.contains ("CMD")) << r.keyLabel;
       #endif
    }
}

TEST (EditorShortcutSheet, EveryRowShowsWholeWithoutScrollingAtTheEditorsSizes)
{
    NimbReverbAudioProcessor processor;
    // The unique_ptr owns the editor; editorBeingDeleted at the end lets the processor drop its
    // pointer before the editor is destroyed.
    std::unique_ptr<juce::AudioProcessorEditor> owned (processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<NimbReverbAudioProcessorEditor&> (*owned);

    struct Size { int width, height; float scale; };
    // A scale of 0 marks the size below the 1100 x 740 design, where the list may shrink. There
    // only the lower bound, minimumScale, is checked.
    for (const auto size : { Size { 1100, 740, 1.0f }, Size { 922, 620, 0.0f }, Size { 1650, 1110, 1.0f } })
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        editor.setSize (size.width, size.height);
        editor.showShortcutSheet();
        auto* sheet = editor.getShortcutSheet();
        ASSERT_NE (sheet, nullptr);

        const auto& list = sheet->getList();
        // The sheet must list every editor shortcut, ending with the ESC row, so a missing or
        // truncated row fails here.
        ASSERT_EQ (list.getRows().size(), editor.getShortcuts().getRows().size());
        EXPECT_EQ (list.getRows().back().keyLabel, "ESC");
        EXPECT_LE (list.getHeight(), sheet->getViewport().getHeight()) << "the last rows hide below a scroll";
        EXPECT_FALSE (sheet->getViewport().getVerticalScrollBar().isVisible());
        EXPECT_TRUE (sheet->getCardBounds().contains (sheet->getViewport().getBounds()));
        EXPECT_TRUE (list.descriptionsFit());

        if (size.scale > 0.0f)
            EXPECT_EQ (list.getScale(), size.scale);  // as designed, not shrunk
        else
            EXPECT_GE (list.getScale(), plexa::ui::ShortcutSheet::minimumScale);

        // The editor must consume Escape while the sheet is up.
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    }

    processor.editorBeingDeleted (owned.get());
}
} // namespace

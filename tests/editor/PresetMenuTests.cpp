// The preset box's user section over a preset folder of the test's own: what the popup lists, what each
// result does, and the dialogs, with the folder changed behind the menu's back.

#include "editor/PresetTestKit.h"

#include "presets/ui/PresetComboBox.h"

#include <gtest/gtest.h>

namespace
{
using kalder::presets::Adapter;
using kalder::presets::PresetComboBox;
using kalder::presets::UserPresetMenu;
using nimb::test::answerDialog;
using nimb::test::topDialogMessage;
using nimb::test::topDialogTitle;

// User-section item ids start here, far above the programs' ids 1 and 2. As the tests below use
// them, base is the disabled placeholder, base+1 saves, base+2 shows the folder, and base+100+i,
// base+500+i and base+900+i load, rename and delete the entry at index i.
constexpr int base = 10000;

// Members are built in declaration order and destroyed in reverse. So box, which holds menu's raw
// pointer, goes before menu, and menu goes before the owner and folder it uses.
struct PresetMenu : ::testing::Test
{
    nimb::test::ScopedStandInDisplay screen;
    // This is declared before menu so the folder exists when adapter() reads its path, and is
    // removed only after menu has gone.
    nimb::test::ScratchPresetFolder disk;
    juce::Component owner;
    // This is held by unique_ptr so a test can destroy the menu while one of its dialogs is still
    // open.
    std::unique_ptr<UserPresetMenu> menu;
    PresetComboBox box;
    // This records each folder the menu asks to reveal, so tests can check the path and the call
    // count without anything being opened.
    juce::StringArray revealed;
    // This counts onChanged calls; failed, cancelled or refused actions must leave it unchanged.
    int changes = 0;

    PresetMenu()
    {
        owner.setSize (600, 400);
        // adapter() reads disk.path() here, which relies on disk being declared before menu.
        menu = std::make_unique<UserPresetMenu> (adapter(), owner);
        menu->revealFolder = [this] (const juce::String& folder) { revealed.add (folder); return true; };
        menu->onChanged = [this] { ++changes; };
        box.addItem ("Default", 1);
        box.addItem ("Hall Large", 2);
        // This hands the user section the ids from base upward, after the two programs added
        // above.
        box.setUserMenu (menu.get(), base);
        owner.addAndMakeVisible (box);
    }

    // The scratch folder is the only directory, and "Nrv1" matches the product code that
    // ScratchPresetFolder::save writes into each preset.
    Adapter adapter() const
    {
        Adapter a;
        a.productCode = "Nrv1";
        a.productName = "Nimb Reverb";
        a.directories = { disk.path() };
        return a;
    }

    struct Item { juce::String text; int id; bool enabled, ticked; };

    // The user section of the popup as it would open now, submenus flattened after their heading.
    std::vector<Item> userSection()
    {
        // The popup is rebuilt from the folder on each call. Tests call userSection() before
        // handleResult so that result ids refer to the list as it now stands on disk.
        auto popup = box.buildPopup();
        std::vector<Item> items;
        bool inUserSection = false;

        // Passing true walks into submenus, so each submenu's items follow their parent in the
        // flattened list.
        for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
        {
            const auto& item = it.getItem();
            // This latches once the "User" heading is seen, so the heading itself is items[0] and
            // everything after it is kept.
            inUserSection = inUserSection || (item.isSectionHeader && item.text == "User");

            if (inUserSection && ! item.isSeparator)
                items.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked });
        }

        return items;
    }
};

TEST_F (PresetMenu, EmptyFolderOffersSavingAndTheFolderOnly)
{
    const auto items = userSection();
    // Six items: the heading, the placeholder at base, Save, Rename and Delete (both disabled),
    // and Show folder.
    ASSERT_EQ (items.size(), 6u);
    EXPECT_EQ (items[1].text, "No saved presets yet");
    EXPECT_EQ (items[1].id, base);
    EXPECT_FALSE (items[1].enabled);
    EXPECT_EQ (items[2].text, "Save preset...");
    EXPECT_EQ (items[2].id, base + 1);
    EXPECT_EQ (items[3].text, "Rename preset");
    EXPECT_FALSE (items[3].enabled);
    EXPECT_EQ (items[4].text, "Delete preset");
    EXPECT_FALSE (items[4].enabled);
    EXPECT_EQ (items[5].text, "Show preset folder");
    EXPECT_EQ (items[5].id, base + 2);
}

TEST_F (PresetMenu, ListsPresetsInNameOrderWithTheShownOneTickedAndNoProgramTicked)
{
    for (const auto* name : { "gamma", "Alpha", "beta" })
        disk.save (name);

    // Overwriting "beta" makes it the current preset, which is the one expected ticked.
    ASSERT_TRUE (menu->saveAs ("beta", true).ok());
    box.showText ("beta");

    const auto items = userSection();
    // Names sort without regard to case (Alpha, beta, gamma), and each appears three times: under
    // load, under Rename and under Delete.
    const juce::StringArray expected { "User", "Alpha", "beta", "gamma", "Save preset...", "Rename preset", "Alpha", "beta", "gamma",
                                       "Delete preset", "Alpha", "beta", "gamma", "Show preset folder" };
    ASSERT_EQ (items.size(), (size_t) expected.size());

    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ (items[i].text, expected[(int) i]) << i;

    // Alpha is index 0, so it loads at base+100 and gamma at base+102. Rename starts at base+500
    // (items[6]), and deleting gamma is base+900+2.
    EXPECT_EQ (items[1].id, base + 100);
    EXPECT_EQ (items[3].id, base + 102);
    EXPECT_EQ (items[6].id, base + 500);
    EXPECT_EQ (items[12].id, base + 902);
    EXPECT_TRUE (items[2].ticked);
    EXPECT_FALSE (items[1].ticked || items[3].ticked);
    // These are the Rename and Delete parents, enabled now that presets exist.
    EXPECT_TRUE (items[5].enabled && items[9].enabled);

    // A program shown by name alone is ticked only while no user preset is shown.
    auto popup = box.buildPopup();
    // Without recursion this visits the top level only, where programs 1 and 2 live.
    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
    {
        if (it.getItem().itemID == 1 || it.getItem().itemID == 2)
        {
            EXPECT_FALSE (it.getItem().isTicked);
        }
    }
}

// The popup must fit on a screen: each section of programs opens as a submenu (ticked when it holds the
// current program), and past 24 user presets the list moves into a submenu of its own.
TEST_F (PresetMenu, ProgramSectionsAndLongUserListsOpenAsSubmenus)
{
    box.addSectionHeading ("Vocals");
    box.addItem ("Lead Vocal Plate", 3);
    box.addSectionHeading ("Drums");
    box.addItem ("Drum Room", 4);
    // Program 4 sits under "Drums", so that heading's entry (index 3) is ticked and "Vocals"
    // (index 2) is not.
    box.setSelectedId (4, juce::dontSendNotification);

    struct Case { int presets; juce::StringArray topLevel; };
    // Saves accumulate across cases: the second case rewrites p00 and adds p01 to p24, giving 25
    // presets. Empty strings are the separators.
    const Case cases[] = {
        { 1, { "Default", "Hall Large", "Vocals", "Drums", "", "User", "p00", "", "Save preset...", "Rename preset", "Delete preset", "Show preset folder" } },
        { 25, { "Default", "Hall Large", "Vocals", "Drums", "", "User", "Load preset", "", "Save preset...", "Rename preset", "Delete preset", "Show preset folder" } },
    };

    for (const auto& c : cases)
    {
        for (int i = 0; i < c.presets; ++i)
            disk.save ("p" + juce::String (i).paddedLeft ('0', 2).toStdString());

        juce::StringArray topLevel;
        juce::Array<bool> ticked;
        const auto popup = box.buildPopup();

        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        {
            topLevel.add (it.getItem().text);
            ticked.add (it.getItem().isTicked);
        }

        EXPECT_EQ (topLevel, c.topLevel) << c.presets;
        EXPECT_FALSE (ticked[2]) << c.presets;
        EXPECT_TRUE (ticked[3]) << c.presets;
    }

    // Between the two, 24 presets are still listed in place.
    disk.fileOf ("p24").deleteFile();
    // Deleting p24 leaves 24 presets: heading, Save, Rename, Delete and Show folder make 5, plus
    // 24 entries in each of the three lists, giving 77.
    EXPECT_EQ (userSection().size(), 5u + 24u * 3u);
}

TEST_F (PresetMenu, ListsTheFirstFourHundredOfMore)
{
    for (int i = 0; i < 450; ++i)
        disk.save ("p" + juce::String (i).paddedLeft ('0', 3).toStdString());

    const auto items = userSection();
    // Only load ids (base+100 up to base+499) are counted. With 450 presets, 400 are listed, and
    // the last is p399 by padded name order.
    const auto loads = std::count_if (items.begin(), items.end(), [] (const Item& item) { return item.id >= base + 100 && item.id < base + 500; });
    EXPECT_EQ (loads, 400);
    EXPECT_EQ (menu->getEntries().back().name, "p399");
}

TEST_F (PresetMenu, StaleOrForgedResultsDoNothing)
{
    disk.save ("only");
    userSection();

    // With "only" at index 0, these ids refer to a missing index (1 or 399 under load, rename or
    // delete), to unused ids (base+3, base+99), or to the disabled placeholder.
    for (const auto result : { base + 101, base + 499, base + 501, base + 901, base + 1299, base + 3, base + 99, base })
    {
        box.handleResult (result);
        // This lets any queued action run before checking that nothing happened.
        nimb::test::pumpMessagesFor (5);
        EXPECT_EQ (menu->getTopDialog(), nullptr) << result;
        EXPECT_TRUE (revealed.isEmpty()) << result;
        EXPECT_TRUE (menu->getCurrentName().isEmpty()) << result;
    }

    EXPECT_TRUE (disk.fileOf ("only").existsAsFile());
    EXPECT_EQ (changes, 0);
}

TEST_F (PresetMenu, SavesAsksBeforeReplacingAndKeepsTheFileOnCancel)
{
    disk.save ("Warm", 0.25f);
    box.handleResult (base + 1);
    EXPECT_EQ (topDialogTitle (*menu), "Save preset");
    EXPECT_EQ (topDialogMessage (*menu), "Name this preset:");
    // The surrounding spaces are trimmed, so the preset is named "Bright".
    ASSERT_TRUE (answerDialog (*menu, 1, "  Bright  "));
    EXPECT_EQ (menu->getCurrentName(), "Bright");
    EXPECT_EQ (box.getText(), "Bright");
    EXPECT_TRUE (disk.fileOf ("Bright").existsAsFile());

    const auto before = disk.fileOf ("Warm").loadFileAsString();
    menu->promptSave();
    // "warm" matches the existing "Warm" regardless of case, so the replace prompt appears and
    // quotes the stored name.
    ASSERT_TRUE (answerDialog (*menu, 1, "warm"));
    EXPECT_EQ (topDialogTitle (*menu), "Replace preset?");
    EXPECT_EQ (topDialogMessage (*menu), "A preset called \"Warm\" already exists. Replace it with the current settings?");
    // Button 0 cancels the replace, so the file keeps its earlier text.
    ASSERT_TRUE (answerDialog (*menu, 0));
    EXPECT_EQ (disk.fileOf ("Warm").loadFileAsString(), before);

    menu->promptSave();
    // The first answer names the preset. The asserted second answer must find the replace prompt
    // and confirm it.
    answerDialog (*menu, 1, "Warm");
    ASSERT_TRUE (answerDialog (*menu, 1));
    EXPECT_NE (disk.fileOf ("Warm").loadFileAsString(), before);
    EXPECT_EQ (menu->getTopDialog(), nullptr);
    // There are two changes: the Bright save and the confirmed replace. The cancelled replace adds
    // none.
    EXPECT_EQ (changes, 2);
}

TEST_F (PresetMenu, RenameAndDeleteKeepTheShownNameInStep)
{
    disk.save ("Shown");
    disk.save ("Other");
    ASSERT_TRUE (menu->saveAs ("Shown", true).ok());
    userSection();

    // The sorted list is Other, Shown, so index 1 is base+501.
    box.handleResult (base + 501); // rename "Shown"
    EXPECT_EQ (topDialogTitle (*menu), "Rename preset");
    ASSERT_TRUE (answerDialog (*menu, 1, "Shown Again"));
    EXPECT_EQ (menu->getCurrentName(), "Shown Again");
    EXPECT_TRUE (disk.fileOf ("Shown Again").existsAsFile());
    EXPECT_FALSE (disk.fileOf ("Shown").existsAsFile());

    userSection();
    // After the rename the list is Other, Shown Again, so the delete id for index 1 is base+901.
    box.handleResult (base + 901); // delete "Shown Again"
    EXPECT_EQ (topDialogMessage (*menu), "Delete \"Shown Again\"? This cannot be undone.");
    ASSERT_TRUE (answerDialog (*menu, 1));
    EXPECT_TRUE (menu->getCurrentName().isEmpty());
    EXPECT_FALSE (disk.fileOf ("Shown Again").existsAsFile());
    EXPECT_TRUE (disk.fileOf ("Other").existsAsFile());
}

// Another instance changed the folder after this menu listed it: the entry's file now holds another
// preset, or nothing. Deleting or renaming through the old list must not touch whatever is there now.
TEST_F (PresetMenu, ActsOnlyOnTheListedPresetWhenTheFolderChangedMeanwhile)
{
    disk.save ("Alpha", 0.1f);
    disk.save ("Beta", 0.2f);
    userSection();
    const auto alphaFile = disk.fileOf ("Alpha");

    // Alpha's file now holds another preset.
    disk.fileOf ("Beta").copyFileTo (alphaFile);
    const auto replaced = alphaFile.loadFileAsString();

    menu->confirmDelete (0);
    ASSERT_TRUE (answerDialog (*menu, 1));
    EXPECT_EQ (topDialogTitle (*menu), "Could not delete preset");
    EXPECT_EQ (alphaFile.loadFileAsString(), replaced);
    // This dismisses the failure notice so the next call's dialog is the one on top.
    answerDialog (*menu, 1);

    menu->promptRename (0);
    ASSERT_TRUE (answerDialog (*menu, 1, "Gamma"));
    EXPECT_EQ (topDialogTitle (*menu), "Could not rename preset");
    EXPECT_EQ (alphaFile.loadFileAsString(), replaced);
    EXPECT_FALSE (disk.fileOf ("Gamma").existsAsFile());
    answerDialog (*menu, 1);

    // Beta was deleted: nothing to delete, and the notice says so.
    disk.fileOf ("Beta").deleteFile();
    // Index 1 still names Beta from the earlier listing, though its file is now gone.
    menu->confirmDelete (1);
    ASSERT_TRUE (answerDialog (*menu, 1));
    EXPECT_EQ (topDialogTitle (*menu), "Could not delete preset");
    EXPECT_EQ (changes, 0);
}

TEST_F (PresetMenu, ShowsTheFirstExistingFolderAndCreatesItWhenMissing)
{
    // The folder is removed first, so showing it must create it again before it is revealed.
    disk.folder.deleteRecursively();
    box.handleResult (base + 2);
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (revealed[0], disk.folder.getFullPathName());
    EXPECT_TRUE (disk.folder.isDirectory());
}

TEST_F (PresetMenu, DialogsLeftOpenDoNothingOnceTheMenuHasGone)
{
    disk.save ("Keep");
    userSection();
    menu->confirmDelete (0);
    // The SafePointer becomes null once the dialog component is deleted.
    juce::Component::SafePointer<UserPresetMenu::Dialog> dialog (menu->getTopDialog());
    ASSERT_NE (dialog, nullptr);

    // Destroying the menu must take its open dialog with it, without confirming the deletion.
    menu.reset();
    nimb::test::pumpMessagesFor (30);
    EXPECT_EQ (dialog, nullptr);
    EXPECT_TRUE (disk.fileOf ("Keep").existsAsFile());
}

TEST_F (PresetMenu, RefusedBeforeActionDropsTheUserItem)
{
    // Refusing here must stop the save prompt from ever opening.
    box.onBeforeAction = [] { return false; };
    box.handleResult (base + 1);
    EXPECT_EQ (menu->getTopDialog(), nullptr);
}
} // namespace

// The editor's popup menus in real windows: drawn by the editor's own look, whole on the screen, and
// gone with the editor.

#include "window/PeerInput.h"

#include "presets/PresetWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using nimb::test::DesktopEditor;
using nimb::test::pumpMessagesFor;

juce::ComboBox* comboTitled (juce::Component& parent, const juce::String& title)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->getTitle() == title)
            return box;

        if (auto* found = comboTitled (*child, title))
            return found;
    }

    return nullptr;
}

// A menu is the modal component while it is open; a submenu would sit above it.
juce::Component* openMenu() { return juce::Component::getCurrentlyModalComponent(); }

// Whether a menu shows an item with that text, as a screen reader would read it.
bool showsItem (juce::Component& menu, const juce::String& text)
{
    for (auto* child : menu.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return true;

        if (showsItem (*child, text))
            return true;
    }

    return false;
}

struct Popup
{
    const char* name;
    std::function<void (NimbReverbAudioProcessorEditor&)> open;
};

const Popup popups[] = {
    { "preset", [] (NimbReverbAudioProcessorEditor& e) { e.getPresetBox().showPopup(); } },
    { "options", [] (NimbReverbAudioProcessorEditor& e) { e.showOptionsMenu(); } },
    { "sync", [] (NimbReverbAudioProcessorEditor& e) { comboTitled (e, "SYNC")->showPopup(); } },
};

struct PopupMenuWindows : ::testing::Test
{
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (50.0);
    }
};

TEST_F (PopupMenuWindows, EveryPopupIsDrawnByTheEditorsLook)
{
    DesktopEditor shown;
    pumpMessagesFor (300.0);
    ASSERT_NE (comboTitled (*shown.editor, "SYNC"), nullptr);

    for (const auto& popup : popups)
    {
        popup.open (*shown.editor);
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr) << popup.name;
        EXPECT_EQ (&menu->getLookAndFeel(), &shown.editor->getLookAndFeel()) << popup.name;
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (50.0);
    }
}

TEST_F (PopupMenuWindows, EveryPopupClosesWithTheEditor)
{
    for (const auto& popup : popups)
    {
        DesktopEditor shown;
        pumpMessagesFor (200.0);
        popup.open (*shown.editor);
        ASSERT_NE (openMenu(), nullptr) << popup.name;

        shown.close();
        pumpMessagesFor (100.0);
        EXPECT_EQ (openMenu(), nullptr) << popup.name;
    }
}

// The options menu names the build, as --version and the package do, so a user reporting a problem can say which.
TEST_F (PopupMenuWindows, TheOptionsMenuNamesTheBuild)
{
    DesktopEditor shown;
    pumpMessagesFor (200.0);
    shown.editor->showOptionsMenu();
    pumpMessagesFor (100.0);
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (showsItem (*menu, juce::String ("Nimb Reverb ") + JucePlugin_VersionString));
    EXPECT_TRUE (showsItem (*menu, juce::String::fromUTF8 ("Keyboard shortcuts\xe2\x80\xa6")))
        << "the items are not read where this test looks for them";
}

// The 44 programs and hundreds of user presets: the menu opens whole on a 1920 x 1200 screen, nothing
// below the fold, so "Save preset..." is in reach without scrolling.
TEST_F (PopupMenuWindows, ThePresetMenuFitsOnTheScreenWithHundredsOfUserPresets)
{
    DesktopEditor shown;
    const auto folder = juce::File (juce::String::fromUTF8 (shown.processor.makeUserPresetAdapter().makeStore().directories.front().c_str()));
    folder.createDirectory();

    for (int i = 0; i < 450; ++i)
    {
        const auto name = "Preset " + juce::String (i).paddedLeft ('0', 3);
        std::string text;
        kalder::presets::serialize ({ "Nrv1", name.toStdString(), { { "mix", 0.5f } }, {} }, text);
        folder.getChildFile (name + ".kdpreset").replaceWithText (juce::String::fromUTF8 (text.c_str()), false, false, "\n");
    }

    pumpMessagesFor (300.0);
    shown.editor->getPresetBox().showPopup();
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (menu->getScreenBounds())->userArea;
    EXPECT_TRUE (screen.contains (menu->getScreenBounds())) << menu->getScreenBounds().toString();

    ASSERT_GT (menu->getNumChildComponents(), 10);
    for (auto* item : menu->getChildren())
        EXPECT_LE (item->getBottom(), menu->getHeight()) << item->getTitle();

    folder.deleteRecursively();
}
} // namespace

#include "ui/GlassTooltip.h"
#include "ui/TooltipHost.h"
#include "glass/Palette.h"

#include <gtest/gtest.h>

namespace
{
const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");

// (text, bold, colour) of every run of the first line, merged where the style does not change.
std::vector<std::tuple<juce::String, bool, juce::Colour>> styledRuns (const juce::String& text)
{
    const auto layout = plexa::ui::detail::makeTooltipLayout (text, 1000.0f);
    std::vector<std::tuple<juce::String, bool, juce::Colour>> runs;

    for (auto* run : layout.getLine (0).runs)
    {
        const auto piece = text.substring (run->stringRange.getStart(), run->stringRange.getEnd());

        if (! runs.empty() && std::get<1> (runs.back()) == run->font.isBold() && std::get<2> (runs.back()) == run->colour)
            std::get<0> (runs.back()) += piece;
        else
            runs.emplace_back (piece, run->font.isBold(), run->colour);
    }

    return runs;
}

// Points the settings file at a fresh folder for the test's lifetime.
struct ScopedSettingsFolder
{
    ScopedSettingsFolder()
    {
        previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        setenv ("XDG_CONFIG_HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedSettingsFolder()
    {
        folder.getFile().deleteRecursively();

        if (previous.isEmpty())
            unsetenv ("XDG_CONFIG_HOME");
        else
            setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
    }

    juce::File settingsFile() const { return folder.getFile().getChildFile ("Kalder Audio/KalderUI.settings"); }

    juce::TemporaryFile folder;
    juce::String previous;
};

std::vector<std::pair<juce::String, bool>> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<std::pair<juce::String, bool>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().text, it.getItem().isTicked);
    return items;
}

void choose (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().action != nullptr)
            return it.getItem().action();

    FAIL() << "no item " << text;
}
} // namespace

TEST (UiTooltip, SetsAShortTitleInBoldBrightTextAndTheRestRegular)
{
    using plexa::glass::textHi;
    using plexa::glass::textMid;

    const auto width = "WIDTH " + dash + " stereo width of the wet path; 0" + juce::String::fromUTF8 ("\xe2\x80\x93") + "200 %";
    const auto longTitle = juce::String::repeatedString ("X", 48) + " " + dash + " explanation";
    const auto title47 = juce::String::repeatedString ("X", 47) + " " + dash + " explanation";

    using Runs = std::vector<std::tuple<juce::String, bool, juce::Colour>>;
    const std::pair<juce::String, Runs> cases[] = {
        { width, { { "WIDTH", true, textHi }, { width.substring (5), false, textMid } } },
        { title47, { { title47.substring (0, 47), true, textHi }, { title47.substring (47), false, textMid } } },
        { longTitle, { { longTitle, false, textMid } } },
        { "no separator here", { { "no separator here", false, textMid } } },
        { " " + dash + " leading", { { " " + dash + " leading", false, textMid } } },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (styledRuns (text), expected) << text;
}

TEST (UiTooltip, OpensDiagonallyAwayFromThePointerTowardsTheMiddle)
{
    plexa::ui::GlassTooltipLookAndFeel look;
    const juce::Rectangle<int> area (0, 0, 1100, 740);
    const juce::String tip = "MIX " + dash + " dry/wet balance";

    const auto lowerRight = look.getTooltipBounds (tip, { 900, 600 }, area);
    EXPECT_EQ (lowerRight.getRight(), 900 - 12);
    EXPECT_EQ (lowerRight.getBottom(), 600 - 8);

    const auto upperLeft = look.getTooltipBounds (tip, { 100, 100 }, area);
    EXPECT_EQ (upperLeft.getTopLeft(), juce::Point<int> (118, 122));
    EXPECT_EQ (upperLeft.getWidth(), lowerRight.getWidth());

    const auto cornered = look.getTooltipBounds (tip, { 1095, 5 }, area);
    EXPECT_TRUE (area.contains (cornered));
}

TEST (UiTooltipHost, RemembersTheTooltipChoiceAndOffersTheOptionsEntries)
{
    ScopedSettingsFolder folder;
    juce::Component editor;

    {
        plexa::ui::TooltipHost host (editor, 700);
        EXPECT_TRUE (host.areTooltipsShown());   // first run, no file

        juce::PopupMenu menu;
        host.addOptionsSection (menu, true);
        bool reduced = false;
        host.addReduceEffectsOption (menu, [&] (bool on) { reduced = on; });
        bool opened = false;
        host.addShortcutsItem (menu, [&] { opened = true; });

        const std::vector<std::pair<juce::String, bool>> expected {
            { "OPTIONS", false }, { "Show tooltips", true }, { "Check for updates", true },
            { "Reduce visual effects", false }, { juce::String::fromUTF8 ("Keyboard shortcuts\xe2\x80\xa6"), false } };
        EXPECT_EQ (itemsOf (menu), expected);
        EXPECT_FALSE (folder.settingsFile().exists());   // nothing written until something is toggled

        choose (menu, "Show tooltips");
        EXPECT_FALSE (host.areTooltipsShown());
        ASSERT_TRUE (folder.settingsFile().existsAsFile());   // saved at once
        EXPECT_TRUE (folder.settingsFile().loadFileAsString().contains ("name=\"showTooltips\" val=\"0\""));

        choose (menu, "Reduce visual effects");
        EXPECT_TRUE (reduced);
        choose (menu, "Check for updates");
        choose (menu, juce::String::fromUTF8 ("Keyboard shortcuts\xe2\x80\xa6"));
        EXPECT_TRUE (opened);
    }

    plexa::ui::TooltipHost reopened (editor, 700);
    EXPECT_FALSE (reopened.areTooltipsShown());

    juce::PopupMenu menu;
    reopened.addOptionsSection (menu, true);
    reopened.addReduceEffectsOption (menu, {});
    const std::vector<std::pair<juce::String, bool>> expected {
        { "OPTIONS", false }, { "Show tooltips", false }, { "Check for updates", false }, { "Reduce visual effects", true } };
    EXPECT_EQ (itemsOf (menu), expected);
}

TEST (UiTooltipHost, MenuActionsDoNothingOnceTheEditorHasGone)
{
    ScopedSettingsFolder folder;
    auto editor = std::make_unique<juce::Component>();
    auto host = std::make_unique<plexa::ui::TooltipHost> (*editor, 700);

    juce::PopupMenu menu;
    bool opened = false;
    host->addOptionsSection (menu, true);
    host->addShortcutsItem (menu, [&] { opened = true; });

    editor.reset();
    choose (menu, "Check for updates");
    choose (menu, juce::String::fromUTF8 ("Keyboard shortcuts\xe2\x80\xa6"));

    EXPECT_FALSE (opened);
    EXPECT_FALSE (folder.settingsFile().exists());
}

namespace
{
// The desktop's pointer, where the test puts it.
struct TooltipsWithPointer : plexa::ui::GlassTooltipWindow
{
    using GlassTooltipWindow::GlassTooltipWindow;
    juce::Point<float> pointerOnScreen() const override { return pointer; }
    juce::Point<float> pointer { 250.0f, 200.0f };
};
} // namespace

// When the host moves the window under a pointer that stays put, what slides under the pointer
// was never pointed at: no tip until the pointer itself moves.
TEST (UiTooltip, WaitsAfterTheWindowMovedUnderAStillPointer)
{
    juce::Component editor;
    editor.setBounds (100, 100, 400, 300);
    TooltipsWithPointer tips (&editor, 700);

    EXPECT_TRUE (tips.tipsMayShow());
    EXPECT_TRUE (tips.tipsMayShow());                 // resting over a control

    editor.setTopLeftPosition (160, 100);              // the window moves, the pointer stays
    EXPECT_FALSE (tips.tipsMayShow());
    EXPECT_FALSE (tips.tipsMayShow());                // and it keeps waiting while the pointer rests

    tips.pointer = { 251.0f, 200.0f };                // the user moves the pointer
    EXPECT_TRUE (tips.tipsMayShow());

    editor.setTopLeftPosition (200, 140);              // the window dragged by its title: both move
    tips.pointer = { 291.0f, 240.0f };
    EXPECT_TRUE (tips.tipsMayShow());

    plexa::ui::GlassTooltipWindow onTheDesktop (nullptr, 700);
    EXPECT_TRUE (onTheDesktop.tipsMayShow());
}

// An embedded editor may hear nothing when the pointer leaves it for the host's window; the control it
// last entered then shows no tip, far from the pointer and cut at the window's edge.
TEST (UiTooltip, ShowsOnlyForTheControlUnderThePointer)
{
    juce::Component editor, knob;
    editor.setBounds (100, 100, 400, 300);
    editor.addAndMakeVisible (knob);
    knob.setBounds (100, 50, 80, 60);   // on the screen: 200 to 280 across, 150 to 210 down
    TooltipsWithPointer tips (&editor, 700);

    tips.pointer = { 240.0f, 180.0f };
    EXPECT_TRUE (tips.tipMayShowFor (knob));

    for (const auto away : { juce::Point<float> { 450.0f, 300.0f }, juce::Point<float> { 700.0f, 180.0f } })
    {
        tips.pointer = away;   // elsewhere in the editor, then out of it into the host's window
        EXPECT_FALSE (tips.tipMayShowFor (knob)) << away.toString();
    }
}

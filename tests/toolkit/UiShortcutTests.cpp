/*
 * Checks the shortcut list and the sheet that displays it. ShortcutSet labels keys with modifier
 * words then the key name and dispatches a key press to the first matching action, skipping rows
 * that only document a gesture. ShortcutSheet sizes a centred card to the row count within limits
 * set by its parent, draws a heading rule per section, sorts tokens into key caps and plain words,
 * and closes on Escape or a click outside the card. setWithSections builds lists of a chosen size
 * so layout numbers can be traced.
 */
#include "ui/ShortcutSet.h"
#include "ui/ShortcutSheet.h"
#include "glass/Palette.h"

#include <gtest/gtest.h>

using plexa::ui::ShortcutSet;
using plexa::ui::ShortcutSheet;

namespace
{
// A left-button press at the current time, with the sheet as both event and originator component.
juce::MouseEvent pressAt (juce::Component& target, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, position, now, 1, false };
}

// The "Controls" rows carry no key or action and only document a gesture; the "Keys" rows bind 'f'
// to a no-op, so only the row counts vary.
ShortcutSet setWithSections (int controls, int others)
{
    ShortcutSet set;
    set.setSection ("Controls");
    for (int i = 0; i < controls; ++i)
        set.add ({}, "SHIFT + wheel", "fine steps", {});
    set.setSection ("Keys");
    for (int i = 0; i < others; ++i)
        set.add (juce::KeyPress ('f'), "freeze", [] {});
    return set;
}
} // namespace

TEST (UiShortcutSet, LabelsKeysWithModifierWordsThenTheKeyName)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;

   #if JUCE_MAC
    const juce::String commandWord = "CMD";
   #else
    const juce::String commandWord = "CTRL";   // Command is the Control key off macOS
   #endif

    // A printable character shows upper-cased, '?' given as its text character shows as itself,
    // and key code 127 is labelled like the delete key.
    const std::pair<K, juce::String> cases[] = {
        { K ('z', M (M::commandModifier | M::shiftModifier), 0), commandWord + " SHIFT Z" },
        { K ('b', M (M::altModifier), 0), "ALT B" },
        { K ('?', M(), '?'), "?" },
        { K ('a'), "A" },
        { K (K::returnKey), "ENTER" },
        { K (K::escapeKey), "ESC" },
        { K (K::spaceKey), "SPACE" },
        { K (K::tabKey), "TAB" },
        { K (K::deleteKey), "DELETE" },
        { K (127), "DELETE" },
        { K (K::upKey), "UP" },
        { K (K::leftKey, M (M::shiftModifier), 0), "SHIFT LEFT" },
        { K (K::F5Key), "F5" },
    };

    for (const auto& [key, label] : cases)
        EXPECT_EQ (ShortcutSet::keyLabelFor (key), label);

    EXPECT_EQ (ShortcutSet::modifierWords (M (M::commandModifier)), commandWord);
    EXPECT_EQ (ShortcutSet::modifierWords (M (M::altModifier | M::shiftModifier)), "ALT SHIFT");
    // No modifiers give an empty string, with no stray space.
    EXPECT_EQ (ShortcutSet::modifierWords (M()), "");
}

TEST (UiShortcutSet, DispatchSkipsDocumentationRowsAndIgnoresLetterCase)
{
    ShortcutSet set;
    std::vector<std::string> ran;
    // The row with key 'a' but no action is documentation only, and the third 'a' row is shadowed
    // by the second, so "second" never runs.
    set.add ({ juce::KeyPress ('a') }, "A", "documented only", {});
    set.add (juce::KeyPress ('a'), "toggle A/B", [&] { ran.push_back ("ab"); });
    set.add (juce::KeyPress ('a'), "shadowed", [&] { ran.push_back ("second"); });
    set.add (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0), "undo", [&] { ran.push_back ("undo"); });
    set.add (juce::KeyPress ('/', juce::ModifierKeys::shiftModifier, '?'), "sheet", [&] { ran.push_back ("sheet"); });

    EXPECT_TRUE (set.dispatch (juce::KeyPress ('A')));
    EXPECT_TRUE (set.dispatch (juce::KeyPress ('a', {}, 'a')));
    // Shift with '/' matches only when the text character is '?', as registered.
    EXPECT_FALSE (set.dispatch (juce::KeyPress ('/', juce::ModifierKeys::shiftModifier, '/')));  // other character
    EXPECT_TRUE (set.dispatch (juce::KeyPress ('/', juce::ModifierKeys::shiftModifier, '?')));
    EXPECT_FALSE (set.dispatch (juce::KeyPress ('a', juce::ModifierKeys::shiftModifier, 0)));
    // Plain 'z' does not match the command binding, while upper-case 'Z' with command does.
    EXPECT_FALSE (set.dispatch (juce::KeyPress ('z')));
    EXPECT_TRUE (set.dispatch (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 0)));

    EXPECT_EQ (ran, (std::vector<std::string> { "ab", "ab", "sheet", "undo" }));
}

TEST (UiShortcutSheet, SizesTheCardToItsContentWithinTheParent)
{
    struct Case { int width, height, controls, others; juce::Rectangle<int> card; };

    // Cards are centred: a 620 card in 1100 gives x = 240, and (740 - 201) / 2 = 269.5 gives y =
    // 269. With 24 rows the content is 76 + 24 + 24 × 23 = 652; 740 - 100 = 640 beats 80 % of 740
    // (592), so the card is 640 tall at y = 50. On a 400 high parent 80 % (320) beats 300, so the
    // card is 320 tall.
    const Case cases[] = {
        // two sections: 76 + (24 + 2 x 23) + (32 + 23) = 201
        { 1100, 740, 2, 1, { 240, 269, 620, 201 } },
        { 1100, 740, 0, 0, { 240, 321, 620, 97 } },        // never below 97
        { 1100, 740, 24, 0, { 240, 50, 620, 640 } },       // all but 100 pixels once that beats 80 %: shrunk to fit
        { 600, 400, 40, 0, { 30, 40, 540, 320 } },         // long lists take 80 % and, shrunk to the limit, scroll
        { 300, 400, 1, 0, { 10, 138, 280, 123 } },         // narrow parents keep a 280 wide card
        { 200, 400, 1, 0, { -40, 138, 280, 123 } },        // ... overhanging both sides equally
    };

    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (c.width, c.height);
        std::unique_ptr<ShortcutSheet> sheet;
        ShortcutSheet::show (parent, sheet, setWithSections (c.controls, c.others));

        EXPECT_EQ (sheet->getCardBounds(), c.card) << c.width << " x " << c.height;
        const auto& list = sheet->getList();
        // The list is always as tall as its rows at its own scale plus 4, whether or not it fits
        // in the card.
        EXPECT_EQ (list.getHeight(), 4 + ShortcutSheet::rowsHeight (list.getRows(), list.getScale()));
        // Only the 40 row case overflows the viewport and scrolls.
        EXPECT_EQ (list.getHeight() > sheet->getViewport().getHeight(), c.controls + c.others == 40);
    }
}

TEST (UiShortcutSheet, DrawsOneHeadingPerSectionWithAGapBeforeTheSecond)
{
    ShortcutSheet::ListComponent list;
    list.setRows (setWithSections (2, 1).getRows());
    // The list is drawn on its own at its natural height so pixel rows map straight to the layout.
    list.setSize (400, 4 + ShortcutSheet::rowsHeight (list.getRows()));

    juce::Image image (juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    {
        juce::Graphics g (image);
        list.paint (g);
    }

    // The heading rule is the only thing drawn at the far right of the list.
    std::vector<int> ruleRows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (390, y).getAlpha() > 0x40)
            ruleRows.push_back (y);

    ASSERT_FALSE (ruleRows.empty());
    // The first heading's rule is at row 11. The last one found lies below the first section's 24
    // heading and two 23 rows, plus 8 and 12.
    EXPECT_EQ (ruleRows.front(), 11);
    EXPECT_EQ (ruleRows.back(), 24 + 2 * 23 + 8 + 12);
    const auto rule = image.getPixelAt (390, 11);
    // The rule's colour is compared with the palette's soft line colour within 2 per channel.
    EXPECT_NEAR (rule.getRed(), plexa::glass::lineSoft.getRed(), 2);
    EXPECT_NEAR (rule.getGreen(), plexa::glass::lineSoft.getGreen(), 2);
    EXPECT_NEAR (rule.getBlue(), plexa::glass::lineSoft.getBlue(), 2);
}

TEST (UiShortcutSheet, TellsKeyCapsFromPlainWords)
{
    // Empty text, symbols and ordinary words are plain; modifier words, '?', function keys and
    // arrow names are drawn as caps.
    for (const auto* plain : { "", "+", "/", "wheel", "drag", "Double-click" })
        EXPECT_TRUE (ShortcutSheet::isPlainToken (plain)) << plain;

    for (const auto* cap : { "SHIFT", "CMD", "?", "F5", "UP" })
        EXPECT_FALSE (ShortcutSheet::isPlainToken (cap)) << cap;
}

TEST (UiShortcutSheet, ClosesOnEscapeOrAClickOutsideTheCard)
{
    juce::Component parent;
    parent.setSize (800, 600);
    std::unique_ptr<ShortcutSheet> sheet;
    const auto set = setWithSections (2, 1);
    ShortcutSheet::show (parent, sheet, set);

    int closed = 0;
    sheet->onClose = [&] { ++closed; };

    // A click inside the card keeps the sheet open and does not call onClose.
    sheet->mouseDown (pressAt (*sheet, sheet->getCardBounds().getCentre().toFloat()));
    EXPECT_TRUE (sheet->isVisible());

    sheet->mouseDown (pressAt (*sheet, { 5.0f, 5.0f }));
    EXPECT_FALSE (sheet->isVisible());
    EXPECT_EQ (closed, 1);

    auto* first = sheet.get();
    // Showing again reuses the existing sheet and makes it visible.
    ShortcutSheet::show (parent, sheet, set);
    EXPECT_EQ (sheet.get(), first);   // reused, not rebuilt
    EXPECT_TRUE (sheet->isVisible());
    // Keys other than Escape are not consumed while the sheet is open.
    EXPECT_FALSE (sheet->keyPressed (juce::KeyPress ('f')));
    EXPECT_TRUE (sheet->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (sheet->isVisible());
    EXPECT_EQ (closed, 2);

    // The sheet keeps covering its parent's whole area after a resize.
    parent.setSize (500, 300);
    EXPECT_EQ (sheet->getBounds(), parent.getLocalBounds());
}

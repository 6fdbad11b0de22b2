/*
 * Draws an overlay card that lists a ShortcutSet's rows, shrinking them when needed so they fit
 * without scrolling. show creates or reuses the sheet, copies the rows into the ListComponent and
 * forces a layout. resized then picks a scale from fittingScale against cardHeightLimit, sizes the
 * card with cardBoundsFor, and hands the scale and key column width to the list. The list lays out
 * headings and rows with the same constants that rowsHeight adds up. The sheet paints the dimmed
 * backdrop, the card, its title and its footer; Escape or a click outside the card hides it and
 * then calls onClose.
 */
#include "ShortcutSheet.h"
#include "../glass/BrandFont.h"
#include "../glass/Palette.h"

#include <cmath>

namespace plexa::ui
{
namespace
{
    // These are unscaled layout units shared by rowsHeight and ListComponent::paint; if one
    // changes without the other, the list's height no longer matches what it draws.
    constexpr float firstHeadingHeight = 24.0f;
    constexpr float sectionGap = 8.0f;
    constexpr float rowHeight = 23.0f;
    constexpr float keyCapHeight = 17.0f;

    // The card's title above the list and its footer below take this much of its height.
    constexpr int cardChrome = 72;
    // This is the extra height below the rows inside the viewport, counted both in fittingScale's
    // room and in the list height that resized sets.
    constexpr int listPadding = 4;

    juce::Font plainFont (float scale)   { return brandFont (11.5f * scale, false); }
    juce::Font keyCapFont (float scale)  { return brandFont (9.5f * scale, true).withExtraKerningFactor (0.08f); }
    juce::Font descriptionFont (float scale) { return brandFont (13.0f * scale, false); }

    juce::StringArray tokensOf (const juce::String& keyLabel)
    {
        juce::StringArray tokens;
        // Splits on spaces with no quote characters, so "CMD SHIFT Z" gives three tokens.
        tokens.addTokens (keyLabel, " ", {});
        return tokens;
    }

    float keyCapWidth (const juce::String& token, float scale)
    {
        // A cap is as wide as its text plus 12 units of padding around it.
        return keyCapFont (scale).getStringWidthFloat (token) + 12.0f * scale;
    }

    float plainWidth (const juce::String& token, float scale)
    {
        return plainFont (scale).getStringWidthFloat (token);
    }

    bool startsSection (const std::vector<ShortcutSet::Row>& rows, size_t index)
    {
        // Rows are expected to be grouped by section; a section that comes back after another one
        // gets a second heading.
        return index == 0 || rows[index].section != rows[index - 1].section;
    }

    // The card and the tooltip share this surface: a slightly lifted bar colour fading into the glass.
    juce::ColourGradient cardGradient (juce::Rectangle<float> card)
    {
        // Both ends share an alpha of 0xfb, so the card stays nearly opaque over the dimmed
        // backdrop.
        return { glass::bar.brighter (0.05f).withAlpha ((juce::uint8) 0xfb), card.getCentreX(), card.getY(),
                 glass::glassBg.withAlpha ((juce::uint8) 0xfb), card.getCentreX(), card.getBottom(), false };
    }
}

int ShortcutSheet::rowsHeight (const std::vector<ShortcutSet::Row>& rows, float scale)
{
    float height = 0.0f;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (startsSection (rows, i))
            height += i == 0 ? firstHeadingHeight : firstHeadingHeight + sectionGap;

        height += rowHeight;
    }

    // A hair of tolerance, so 0.81 x 548 does not round up to a pixel the card lacks.
    return (int) std::ceil (height * scale - 0.001f);
}

int ShortcutSheet::cardHeightLimit (int height)
{
    // Example: a height of 600 gives max(480, 500) = 500, while 300 gives max(240, 200) = 240, so
    // the 80 % figure applies below 500 pixels.
    return juce::jmax ((int) (0.8 * height), height - 100);
}

float ShortcutSheet::fittingScale (const std::vector<ShortcutSet::Row>& rows, int cardHeight)
{
    // Measured at scale 1, so room divided by natural is the scale that exactly fills the room.
    const auto natural = rowsHeight (rows);
    const auto room = cardHeight - cardChrome - listPadding;

    // Empty lists and rows that already fit stay at full size.
    if (natural <= 0 || natural <= room)
        return 1.0f;

    // Thousandths, rounded down, so the scaled rows never need a pixel more than the room.
    const auto scale = std::floor (1000.0f * (float) room / (float) natural) / 1000.0f;
    // Example: a room of 400 for a natural height of 500 gives 0.8; a room of 300 would give 0.6,
    // which is raised to minimumScale, and the list then scrolls.
    return juce::jlimit (minimumScale, 1.0f, scale);
}

juce::Rectangle<int> ShortcutSheet::cardBoundsFor (int width, int height, int contentHeight)
{
    // Example: a width of 800 gives 680 − 60 = 620, and a width of 300 gives 340 − 60 = 280.
    const auto cardWidth = juce::jlimit (340, 680, width) - 60;
    // The floor of 97 applies even when it exceeds cardHeightLimit, so a tiny sheet still gets a
    // card taller than its chrome.
    const auto cardHeight = juce::jmax (juce::jmin (contentHeight, cardHeightLimit (height)), 97);
    return { (width - cardWidth) / 2, (height - cardHeight) / 2, cardWidth, cardHeight };
}

bool ShortcutSheet::isPlainToken (const juce::String& token)
{
    // "/" joins two ways of doing the same thing; it is no key to press.
    if (token.isEmpty() || token == "+" || token == "/")
        return true;

    // Any lower-case character makes a token plain, so "wheel" is drawn as text while "Z" or
    // "SHIFT" becomes a cap.
    for (auto p = token.getCharPointer(); ! p.isEmpty(); ++p)
        if (juce::CharacterFunctions::isLowerCase (*p))
            return true;

    return false;
}

int ShortcutSheet::keyColumnWidthFor (const std::vector<ShortcutSet::Row>& rows, float scale)
{
    float widest = 0.0f;

    for (const auto& row : rows)
    {
        float total = 0.0f;

        for (const auto& token : tokensOf (row.keyLabel))
            total += isPlainToken (token) ? plainWidth (token, scale) + 4.0f * scale
                                          : keyCapWidth (token, scale);

        widest = juce::jmax (widest, total);
    }

    // Example at scale 1: a widest row of 90 is raised to 110, and one of 300 is held to 240.
    return juce::jlimit (juce::roundToInt (110.0f * scale), juce::roundToInt (240.0f * scale), (int) std::ceil (widest));
}

ShortcutSheet::ShortcutSheet()
{
    setTitle ("Keyboard shortcuts");
    setDescription ("The plugin's shortcut and gesture guide");
    setTooltip (juce::String::fromUTF8 ("KEYBOARD SHORTCUTS \xe2\x80\x94 gesture and key guide; Esc or click outside closes"));
    // Wanting focus lets keyPressed see Escape once show has grabbed focus.
    setWantsKeyboardFocus (true);

    // The list is a member, so the viewport is told not to delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    auto& bar = viewport.getVerticalScrollBar();
    bar.setColour (juce::ScrollBar::thumbColourId, glass::textFaint);
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (viewport);
}

void ShortcutSheet::show (juce::Component& parent, std::unique_ptr<ShortcutSheet>& holder, const ShortcutSet& set)
{
    // A fresh sheet is made when none exists or the held one sits in a different parent; assigning
    // the new one destroys the old one.
    if (holder == nullptr || holder->getParentComponent() != &parent)
    {
        holder = std::make_unique<ShortcutSheet>();
        parent.addChildComponent (*holder);
    }

    auto& sheet = *holder;
    sheet.setBounds (parent.getLocalBounds());
    sheet.list.setRows (set.getRows());

    // setBounds lays the sheet out only when its size changes, so a reused sheet of the same size
    // is laid out again here for the new rows.
    if (! sheet.getBounds().isEmpty())
        sheet.resized();

    sheet.setVisible (true);
    // Brought to the front so that it covers siblings added after it.
    sheet.toFront (true);
    sheet.grabKeyboardFocus();
}

void ShortcutSheet::resized()
{
    const auto& rows = list.getRows();
    // The scale is chosen against the tallest card allowed, and then the card shrinks to fit the
    // scaled content.
    const auto scale = fittingScale (rows, cardHeightLimit (getHeight()));
    const auto listHeight = listPadding + rowsHeight (rows, scale);
    // Example: at a height of 600 the limit is 500; rows with a natural height of 380 fit the room
    // of 500 − 76 = 424, so the scale is 1 and the card is 72 + 4 + 380 = 456 tall.
    card = cardBoundsFor (getWidth(), getHeight(), cardChrome + listHeight);
    // The 40-pixel top inset leaves room for the title, and the card height minus cardChrome
    // leaves 32 pixels for the footer.
    viewport.setBounds (card.getX() + 22, card.getY() + 40, card.getWidth() - 44, card.getHeight() - cardChrome);

    list.setScale (scale);
    list.setKeyColumnWidth (keyColumnWidthFor (rows, scale));
    // The width leaves the scroll bar's thickness free; the height is the full content, so the
    // viewport scrolls whenever the card is cut short.
    list.setSize (juce::jmax (viewport.getWidth() - scrollBarThickness, 52) - 2, listHeight);
}

void ShortcutSheet::parentSizeChanged()
{
    // The new bounds keep the sheet covering its whole parent and lead to a fresh layout.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void ShortcutSheet::close()
{
    // The safe pointer detects the sheet being deleted during setVisible; onClose is copied, so
    // the callback may replace or clear it while it runs.
    juce::Component::SafePointer<ShortcutSheet> self (this);
    setVisible (false);

    if (self != nullptr)
        if (auto callback = onClose)
            callback();
}

void ShortcutSheet::mouseDown (const juce::MouseEvent& e)
{
    // Only clicks on the dimmed backdrop close the sheet; a click on the card does nothing here.
    if (! card.contains (e.getPosition()))
        close();
}

bool ShortcutSheet::keyPressed (const juce::KeyPress& key)
{
    // The comparison includes modifiers, so only Escape with none held closes the sheet, and other
    // keys are passed on.
    if (key == juce::KeyPress (juce::KeyPress::escapeKey))
    {
        close();
        return true;
    }

    return false;
}

void ShortcutSheet::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));

    const auto c = card.toFloat();
    juce::Path outline;
    outline.addRoundedRectangle (c, 10.0f);

    // The shadow is drawn first, so the card fill covers its inner part.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 22, { 0, 8 }).drawForPath (g, outline);
    g.setGradientFill (cardGradient (c));
    g.fillPath (outline);

    {
        // The clip keeps the highlight line near the top edge inside the rounded corners.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (outline);
        g.setColour (glass::textHi.withAlpha ((juce::uint8) 0x0e));
        g.fillRect (c.getX() + 6.0f, c.getY() + 0.8f, c.getWidth() - 12.0f, 1.0f);
    }

    g.setColour (glass::line);
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    const auto x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();

    g.setColour (glass::textDim);
    g.setFont (brandFont (11.0f, true).withExtraKerningFactor (0.22f));
    // The title's height is held within 14..40 and then reduced by 14, e.g. 26 for a card 97 tall.
    g.drawText ("KEYBOARD SHORTCUTS", x + 22, y + 14, juce::jmax (w - 44, 0), juce::jlimit (14, 40, h) - 14,
                juce::Justification::centredLeft, true);

    // The footer takes the bottom 32 pixels, or the whole card when it is shorter, with 14 of them
    // kept free below its text.
    const auto footer = juce::jmin (h, 32);
    g.setColour (glass::textFaint);
    g.setFont (brandFont (9.5f, true).withExtraKerningFactor (0.10f));
    g.drawText ("ESC OR CLICK OUTSIDE TO CLOSE", x + 22, y + h - footer, juce::jmax (w - 44, 0),
                juce::jmax (footer - 14, 0), juce::Justification::centredLeft, true);
}

void ShortcutSheet::ListComponent::setRows (std::vector<ShortcutSet::Row> newRows)
{
    rows = std::move (newRows);
    repaint();
}

void ShortcutSheet::ListComponent::setScale (float newScale)
{
    scale = newScale;
    repaint();
}

bool ShortcutSheet::ListComponent::descriptionsFit() const
{
    // The room starts at the same x where paint draws the descriptions.
    const auto room = (float) getWidth() - ((float) keyColumnWidth + 14.0f * scale);

    for (const auto& row : rows)
        if (descriptionFont (scale).getStringWidthFloat (row.description) > room)
            return false;

    return true;
}

void ShortcutSheet::ListComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto z = scale;
    const auto rowH = rowHeight * z;
    const auto capH = keyCapHeight * z;
    // Caps are centred vertically in the row, e.g. (23 − 17) / 2 = 3 at scale 1.
    const auto capTop = (rowH - capH) / 2.0f;
    const auto corner = 4.0f * z;
    float y = 0.0f;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];

        if (startsSection (rows, i))
        {
            // The gap is added only after earlier content, so the first heading sits at the top,
            // as rowsHeight counts it.
            if (y > 0.0f)
                y += sectionGap * z;

            const auto headingH = firstHeadingHeight * z;
            const auto font = brandFont (9.5f * z, true).withExtraKerningFactor (0.18f);
            const auto heading = row.section.toUpperCase();
            // The heading's width is limited to the list width; a rule fills what is left after a
            // gap of 8 units.
            const auto headingWidth = juce::jmin (width, font.getStringWidthFloat (heading) + 2.0f);
            g.setColour (glass::textDim);
            g.setFont (font);
            g.drawText (heading, juce::Rectangle<float> (0.0f, y, headingWidth, headingH),
                        juce::Justification::centredLeft, true);

            const auto rest = width - headingWidth;
            const auto gap = juce::jmin (rest, 8.0f * z);

            // The rule is skipped when less than a pixel of it would remain.
            if (rest - gap > 1.0f)
            {
                g.setColour (glass::lineSoft);
                g.fillRect (headingWidth + gap, y + headingH / 2.0f - 0.5f, rest - gap, 1.0f);
            }

            y += headingH;
        }

        float x = 0.0f;

        for (const auto& token : tokensOf (row.keyLabel))
        {
            if (isPlainToken (token))
            {
                const auto tokenWidth = plainWidth (token, z);
                g.setColour (glass::textDim);
                g.setFont (plainFont (z));
                g.drawText (token, juce::Rectangle<float> (x, y, tokenWidth + 2.0f, rowH),
                            juce::Justification::centredLeft, false);
                x += tokenWidth + 4.0f * z;
            }
            else
            {
                const auto capWidth = keyCapWidth (token, z);
                g.setColour (glass::chip);
                g.fillRoundedRectangle (x, y + capTop, capWidth, capH, corner);
                g.setColour (glass::line);
                // The outline is inset by half a pixel so that the 1-pixel stroke lands on whole
                // pixels inside the fill.
                g.drawRoundedRectangle (x + 0.5f, y + capTop + 0.5f, juce::jmax (capWidth - 1.0f, 0.0f),
                                        juce::jmax (capH - 1.0f, 0.0f), corner, 1.0f);
                g.setColour (glass::textMid);
                g.setFont (keyCapFont (z));
                g.drawText (token, juce::Rectangle<float> (x, y + capTop, capWidth, capH),
                            juce::Justification::centred, false);
                x += capWidth + 4.0f * z;
            }
        }

        // Descriptions start at the key column width plus 14 units, whatever the row's own key
        // width, and are shortened with an ellipsis when too long.
        const auto descriptionX = (float) keyColumnWidth + 14.0f * z;
        g.setColour (glass::textMid);
        g.setFont (descriptionFont (z));
        g.drawText (row.description,
                    juce::Rectangle<float> (descriptionX, y, juce::jmax (width - descriptionX, 0.0f), rowH),
                    juce::Justification::centredLeft, true);

        y += rowH;
    }
}
} // namespace plexa::ui

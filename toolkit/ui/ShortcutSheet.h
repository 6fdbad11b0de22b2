#pragma once

#include "ShortcutSet.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

namespace plexa::ui
{
/** An overlay card over the whole editor that documents every row of a ShortcutSet, grouped by
    section, with key names drawn as key caps. Escape or a click outside the card closes it. */
class ShortcutSheet : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    /** The scrolling list of rows inside the card. */
    class ListComponent : public juce::Component
    {
    public:
        void setRows (std::vector<ShortcutSet::Row> newRows);
        const std::vector<ShortcutSet::Row>& getRows() const noexcept { return rows; }

        void setKeyColumnWidth (int width) { keyColumnWidth = width; }
        int getKeyColumnWidth() const noexcept { return keyColumnWidth; }

        /** Sizes of the rows, their key caps and texts relative to the sheet's own (1: as designed). */
        void setScale (float newScale);
        float getScale() const noexcept { return scale; }

        /** Whether every description fits beside the key column without being cut short. */
        bool descriptionsFit() const;

        void paint (juce::Graphics&) override;

    private:
        std::vector<ShortcutSet::Row> rows;
        int keyColumnWidth = 150;
        float scale = 1.0f;
    };

    ShortcutSheet();

    /** Called after the sheet hides itself. */
    std::function<void()> onClose;

    /** Creates the sheet in `holder` on first use, fills it from `set` and shows it over the
        whole of `parent` with keyboard focus. Later calls reuse the sheet. */
    static void show (juce::Component& parent, std::unique_ptr<ShortcutSheet>& holder, const ShortcutSet& set);

    juce::Rectangle<int> getCardBounds() const noexcept { return card; }
    const ListComponent& getList() const noexcept { return list; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** Height of the rows with their section headings at `scale`, rounded up: 24 for the first
        heading, 32 for each later one (an 8 pixel gap above it), 23 per row. */
    static int rowsHeight (const std::vector<ShortcutSet::Row>& rows, float scale = 1.0f);

    /** The tallest card a sheet of this height offers: 80 % of it, or all but 100 pixels once
        that is more, so a full guide stays readable at an editor's usual sizes. */
    static int cardHeightLimit (int height);

    /** The scale at which the rows fit a card of at most `cardHeight` without scrolling: 1 when
        they fit as designed, smaller down to `minimumScale`, below which the list scrolls. */
    static float fittingScale (const std::vector<ShortcutSet::Row>& rows, int cardHeight);

    static constexpr float minimumScale = 0.75f;

    /** The card inside a sheet of width x height for content of the given height: 60 pixels
        narrower than the sheet held within 340..680, at most cardHeightLimit, at least 97 tall. */
    static juce::Rectangle<int> cardBoundsFor (int width, int height, int contentHeight);

    /** The widest row of key caps and plain words at `scale`, rounded up and held within
        110..240 times the scale. */
    static int keyColumnWidthFor (const std::vector<ShortcutSet::Row>& rows, float scale = 1.0f);

    /** Plain words ("+", "/", "wheel", "drag") are set as text; anything else is drawn as a key cap. */
    static bool isPlainToken (const juce::String& token);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void parentSizeChanged() override;

    static constexpr int scrollBarThickness = 8;

private:
    void close();

    juce::Rectangle<int> card;
    juce::Viewport viewport;
    ListComponent list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutSheet)
};
} // namespace plexa::ui

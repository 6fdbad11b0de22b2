#pragma once

#include "SliderFace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

namespace plexa::glass
{
/** The dark glass look: glass chips and lit pills for buttons and combo boxes, a grooved
    linear slider and a lit rotary knob whose caps are cached sprites tinted by the accent.
    A slider's SliderFace chooses its value text size (its knob face is left to derived looks). */
class GlassLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GlassLookAndFeel();

    /** Lights the look with a new accent pair; cap sprites follow lazily. */
    void setAccent (juce::Colour newAccent, juce::Colour newAccentHi);
    juce::Colour getAccent() const noexcept { return accent; }
    juce::Colour getAccentHi() const noexcept { return accentHi; }

    /** The font height of a slider's value text: 10.5 for a tight face, else 13.5. */
    static float valueTypeFor (const juce::Component& component);

    /** The cached cap of `size` logical pixels at `scale` physical pixels per logical pixel,
        rendered when missing or stale. The reference stays valid until the next call. */
    const juce::Image& capSpriteFor (int size, float scale);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Popup menus: a square glass card (a popup is a window of its own, and its corners would show
    // the desktop), rows in the brand font, the highlighted row on a lit band, ticks as lit dots and
    // quiet upper-case section headings. Rows take their height from the font, never from the box
    // that opened them, so long menus stay within the screen.
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    /** Closes the open popup menus when one of them is drawn by this look, before the look goes. */
    void closePopupMenus();

    static constexpr int popupRowHeight = 23, popupSeparatorHeight = 9;
    static constexpr float disabledOpacity = 0.38f;

protected:
    /** Draws the cached cap of `size` centred on centre, sharp at the context's pixel scale. */
    void drawCapSprite (juce::Graphics& g, int size, juce::Point<float> centre);

private:
    // A button's text, or the shape it stands for where no font can be trusted with it.
    static void drawButtonLabel (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area);

    struct CapSprite
    {
        int size = 0; // 0 marks an empty slot
        juce::Colour colour;
        juce::Image image;
        float scale = 1.0f;
        std::uint64_t lastUse = 0;
    };

    static constexpr size_t capSpriteSlots = 24;

    std::uint64_t useCounter = 0;
    std::array<CapSprite, capSpriteSlots> capSprites;
    juce::Colour accent { 0xffff4a2b };
    juce::Colour accentHi { 0xffff7861 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassLookAndFeel)
};
} // namespace plexa::glass

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa::ui
{
namespace detail
{
    /** A tooltip "TITLE -- explanation" (an em dash between spaces) laid out with the title in bold bright text and the rest,
        separator included, in regular text. Text without a usable title (no separator, or one at
        the very start or after more than 47 characters) is set entirely in the regular style. */
    juce::TextLayout makeTooltipLayout (const juce::String& text, float maximumWidth);
}

/** Draws tooltips as small glass cards placed diagonally away from the pointer, towards the
    middle of the window, so the tip never covers what it explains. */
class GlassTooltipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
};

/** The tooltip window of one editor, drawn in the glass look, as a child of the editor. */
class GlassTooltipWindow : public juce::TooltipWindow
{
public:
    GlassTooltipWindow (juce::Component* parent, int delayMs);
    ~GlassTooltipWindow() override;

private:
    GlassTooltipLookAndFeel look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassTooltipWindow)
};
} // namespace plexa::ui

#pragma once

#include "WindowMoveGuard.h"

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

/** The tooltip window of one editor, drawn in the glass look, as a child of the editor. A tip
    shows only for what the pointer moved onto: after the editor's window moved under a resting
    pointer, tips wait (and a shown one goes) until the pointer moves. */
class GlassTooltipWindow : public juce::TooltipWindow
{
public:
    GlassTooltipWindow (juce::Component* parent, int delayMs);
    ~GlassTooltipWindow() override;

    juce::String getTipFor (juce::Component&) override;

    /** False from the moment the owner's window moved under a resting pointer until the pointer
        moves; a tooltip window without an owner never waits. */
    bool tipsMayShow();

    /** Whether `control` may show its tip now: tips may show, and the pointer is over the control. */
    bool tipMayShowFor (const juce::Component& control);

protected:
    /** Where the pointer is on the screen, asked of the system each time. */
    virtual juce::Point<float> pointerOnScreen() const;

private:
    /** Follows the window and the pointer between the tooltip window's own checks, so a move
        while the pointer rests outside the editor is noticed too. */
    struct MoveWatch : juce::Timer
    {
        explicit MoveWatch (GlassTooltipWindow& w) : window (w) {}
        void timerCallback() override { window.tipsMayShow(); }
        GlassTooltipWindow& window;
    };

    GlassTooltipLookAndFeel look;
    WindowMoveGuard moveGuard;
    MoveWatch moveWatch { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassTooltipWindow)
};
} // namespace plexa::ui

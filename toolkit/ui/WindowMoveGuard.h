#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace plexa::ui
{
/** Holds tooltips back after a window moved under a pointer that stayed where it was.

    Only the pointer's own movement tells what the user points at: when the window alone moves
    (the host moves or scrolls it), whatever slides under the resting pointer was never pointed
    at, and the toolkit still believes the pointer is over the control it last entered. Tips wait
    until the pointer itself moves again. */
class WindowMoveGuard
{
public:
    /** Takes the window's and the pointer's current screen positions; answers whether a tip may
        show now. */
    bool update (juce::Point<int> windowOnScreen, juce::Point<float> pointerOnScreen) noexcept;

    bool isHoldingBack() const noexcept { return holdingBack; }

private:
    std::optional<juce::Point<int>> lastWindow;
    std::optional<juce::Point<float>> lastPointer;
    bool holdingBack = false;
};
} // namespace plexa::ui

#include "WindowMoveGuard.h"

namespace plexa::ui
{
bool WindowMoveGuard::update (juce::Point<int> windowOnScreen, juce::Point<float> pointerOnScreen) noexcept
{
    if (lastWindow.has_value() && lastPointer.has_value())
    {
        // Pointer positions come in whole (physical) pixels; anything under half of one is no move.
        const auto pointerMoved = pointerOnScreen.getDistanceFrom (*lastPointer) >= 0.5f;

        if (pointerMoved)
            holdingBack = false;
        else if (windowOnScreen != *lastWindow)
            holdingBack = true;
    }

    lastWindow = windowOnScreen;
    lastPointer = pointerOnScreen;
    return ! holdingBack;
}
} // namespace plexa::ui

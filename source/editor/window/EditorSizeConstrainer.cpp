#include "editor/window/EditorSizeConstrainer.h"

#include "editor/window/EditorScale.h"

namespace nimb::ui
{
EditorSizeConstrainer::EditorSizeConstrainer (int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setFixedAspectRatio ((double) designWidth / (double) designHeight);
}

juce::Rectangle<int> EditorSizeConstrainer::largestSizeWithin (int width, int height) const
{
    // Whichever side is short decides; rounded, the other side never passes the host's.
    const auto ratio = getFixedAspectRatio();
    const auto w = width <= height * ratio ? width : juce::roundToInt (height * ratio);
    const auto limitedWidth = juce::jlimit (getMinimumWidth(), getMaximumWidth(), w);
    return { limitedWidth, juce::jlimit (getMinimumHeight(), getMaximumHeight(), juce::roundToInt (limitedWidth / ratio)) };
}

void EditorSizeConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                         const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                         bool isStretchingBottom, bool isStretchingRight)
{
    if (userResizing)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        return;
    }

    // JUCE's own rule keeps the ratio by growing the side that did not change, out of the host's
    // window when the host made it wider and taller in other proportions.
    const auto size = largestSizeWithin (bounds.getWidth(), bounds.getHeight());
    bounds = { isStretchingLeft ? bounds.getRight() - size.getWidth() : bounds.getX(),
               isStretchingTop ? bounds.getBottom() - size.getHeight() : bounds.getY(), size.getWidth(), size.getHeight() };
}
} // namespace nimb::ui

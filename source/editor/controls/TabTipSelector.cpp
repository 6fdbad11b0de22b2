/*
 * Gives a selector one tooltip per segment. getTooltip passes the pointer's position to tooltipAt,
 * which falls back to the general tooltip off the selector or where a segment's tip is empty.
 */
#include "editor/controls/TabTipSelector.h"

#include <cmath>

namespace nimb::ui
{
TabTipSelector::TabTipSelector (juce::RangedAudioParameter& parameter, const juce::StringArray& labels, juce::StringArray segmentTips)
    : CoordinatedSelector (parameter, labels),
      tips (std::move (segmentTips)),
      labelCount (labels.size())
{
}

juce::String TabTipSelector::getTooltip()
{
    const auto mouse = getMouseXYRelative();
    return tooltipAt (mouse);
}

juce::String TabTipSelector::tooltipAt (juce::Point<int> position)
{
    if (labelCount <= 0 || getWidth() <= 0 || ! getLocalBounds().contains (position))
        return SettableTooltipClient::getTooltip();

    // A negative segment is read as segment 0.
    const auto segment = juce::jmax (0, segmentAt (position.toFloat()));

    if (const auto& tip = tips[segment]; tip.isNotEmpty())
        return tip;

    return SettableTooltipClient::getTooltip();
}
} // namespace nimb::ui

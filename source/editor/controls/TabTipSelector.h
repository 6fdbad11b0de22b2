#pragma once

#include "editor/controls/CoordinatedSelector.h"

namespace nimb::ui
{
/** A coordinated selector with one tooltip per segment: the pointer's segment shows its own tip,
    and anywhere without one the selector's general tooltip shows. */
class TabTipSelector : public CoordinatedSelector
{
public:
    TabTipSelector (juce::RangedAudioParameter& parameter, const juce::StringArray& labels, juce::StringArray tips);

    juce::String getTooltip() override;

    /** The tooltip for a point in the selector's own coordinates. */
    juce::String tooltipAt (juce::Point<int> position);

private:
    const juce::StringArray tips;
    const int labelCount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabTipSelector)
};
} // namespace nimb::ui

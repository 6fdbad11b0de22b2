#pragma once

#include "glass/SegmentSelector.h"
#include "ui/InteractionCoordinator.h"
#include "ui/WheelStepper.h"

namespace nimb::ui
{
/** A segment selector that claims the interaction before it changes the parameter. A click chooses the
    segment under it, the arrows and the wheel step through the segments; each change is one host
    gesture, and choosing the segment already selected asks nothing and changes nothing. */
class CoordinatedSelector : public plexa::glass::SegmentSelector,
                            public plexa::ui::InteractionParticipant
{
public:
    CoordinatedSelector (juce::RangedAudioParameter& parameter, const juce::StringArray& labels);

    /** Selects segment `index`, once the interaction is claimed. */
    void choose (int index);

    /** The parameter's segment, rounded. */
    int currentIndex() const;

    int getSegmentCount() const noexcept { return count; }
    juce::String getSegmentLabel (int index) const { return labels[index]; }

    void setName (const juce::String& newName) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    int clampedIndex (int index) const { return juce::jlimit (0, juce::jmax (count - 1, 0), index); }

    juce::RangedAudioParameter& parameter;
    const int count;
    plexa::ui::WheelStepper wheel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoordinatedSelector)
};
} // namespace nimb::ui

#pragma once

#include "glass/SliderFace.h"
#include "ui/FeelSlider.h"

#include <optional>

namespace nimb::ui
{
/** The knob's rotary slider: the toolkit's feel, plus coordination with the rest of the editor.
    Every interaction first claims it for the slider's owner (its knob), which ends the others, and
    a drag that another control interrupts is finished with a proper mouse-up, so the host always
    sees its gesture end. */
class CoordinatedSlider : public plexa::ui::FeelSlider,
                          public plexa::glass::SliderFace
{
public:
    CoordinatedSlider();
    ~CoordinatedSlider() override;

    /** Ends a wheel or key gesture and finishes a drag in progress. */
    void endInteraction();

    bool isOwnPressActive() const noexcept { return ownPress; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    bool ownerMayInteract() const;
    bool claimForOwner();
    static bool isPlainPrimaryPress (const juce::MouseEvent&);
    // Asks the owner and ends the slider's own interaction; true when the press may go on.
    bool mayStartPointerInteraction (const juce::MouseEvent&);

    bool ownPress = false;
    std::optional<juce::MouseEvent> pressEvent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoordinatedSlider)
};
} // namespace nimb::ui

#pragma once

#include "editor/controls/KnobValueText.h"
#include "editor/display/LightFieldState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace nimb::ui
{
/** The decay display's large readouts: DECAY (or Nonlin's WINDOW, or HOLD while frozen) at the top
    left and MIX at the top right, each exactly as its knob shows it, and the frame and the
    "BYPASSED" mark of the states that stop the tail. */
class DecayReadouts
{
public:
    DecayReadouts (juce::AudioProcessorValueTreeState& tree, const LightFieldState& state);

    /** The large readouts, each exactly as the knob of the same setting shows it (WINDOW capped). */
    KnobValueParts decayReadout() const;
    KnobValueParts mixReadout() const;

    /** Where "BYPASSED" is written while the effect is bypassed. */
    juce::Rectangle<float> bypassedLabelArea() const;

    /** The readouts and the state marks, over everything else in the plot. */
    void paint (juce::Graphics&);

private:
    void paintReadouts (juce::Graphics&);
    void paintStateFrames (juce::Graphics&);
    juce::Colour captionColour() const;

    juce::AudioProcessorValueTreeState& tree;
    const LightFieldState& state;

    // The texts are made again only when the numbers they show change.
    juce::String decayText, decayUnit, mixText, mixUnit;
    float decayTextValue = -1.0f, mixTextValue = -1.0f;

    const juce::String labelDecay { "DECAY" }, labelFrozen { "FROZEN" }, labelMix { "MIX" }, labelHold { "HOLD" },
        labelBypassed { "BYPASSED" }, labelSeconds { "S" }, labelWindow { "WINDOW" },
        labelWindowHeld { "WINDOW / INPUT HELD" };

    JUCE_DECLARE_NON_COPYABLE (DecayReadouts)
};
} // namespace nimb::ui

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "../ui/WheelStepper.h"

#include <memory>

namespace plexa::glass
{
/** A row of equal segments bound to a choice parameter, the selected one under a lit pill.
    A click, the arrow keys or the wheel choose a segment; each change reaches the host as one
    complete gesture. The owner slides the pill by animating highlightPos toward the selection. */
class SegmentSelector : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    SegmentSelector (juce::RangedAudioParameter& parameter, const juce::StringArray& labels,
                     bool vertical = false, const juce::String& title = {});
    ~SegmentSelector() override;

    /** The pill's colour and its brighter partner (also the focus ring's colour). */
    void setLights (juce::Colour light, juce::Colour lightHi);

    int getSelectedIndex() const noexcept { return selected; }
    int getHoveredIndex() const noexcept { return hovered; }
    int getNumSegments() const noexcept { return juce::jmax (labels.size(), 1); }

    /** The area the segments share: everything below the caption, if there is one. */
    juce::Rectangle<float> getSegmentArea() const;

    /** A segment's cell. Side by side, each cell is its label's width plus an equal share of the
        rest, so the labels stand evenly apart; when they do not fit, the cells are equal. */
    juce::Rectangle<float> getSegmentBounds (int index) const;
    const juce::Font& getLabelFont() const noexcept { return labelFont; }

    /** The segment under a point of the segment area, or -1 outside it. */
    int segmentAt (juce::Point<float> position) const;

    /** The pill's position in segments (0 = first); read and animated by the owner. */
    float highlightPos = 0.0f;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

protected:
    /** Sends index to the host as one begin-set-end gesture. */
    void sendIndex (int index);

    const juce::StringArray labels;
    const bool vertical;
    const juce::String title;

private:
    void parameterValueChanged (float value);
    int clampIndex (int index) const { return juce::jlimit (0, getNumSegments() - 1, index); }

    const juce::Font labelFont;
    int selected = 0;
    int hovered = -1;
    juce::Colour light { 0xffff4a2b };
    juce::Colour lightHi { 0xffff7d57 };
    plexa::ui::WheelStepper wheel;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentSelector)
};
} // namespace plexa::glass

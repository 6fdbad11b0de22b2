#pragma once

#include "editor/controls/ExactKnob.h"
#include "editor/window/NimbLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// One knob in each state it can be seen in (at rest, under the pointer, dragged, dormant, being
// typed into, and holding a rejected entry), in the vertical form of the bar panel and the
// compact form of the strips.
class KnobStateBoard : public juce::Component
{
public:
    explicit KnobStateBoard (juce::AudioProcessorValueTreeState& tree);
    ~KnobStateBoard() override;

    void paint (juce::Graphics&) override;

private:
    // Draws the knobs marked "previewHover" as if the pointer were over them: a snapshot has no pointer.
    struct PreviewLook : nimb::ui::NimbLookAndFeel
    {
        bool isPointerEngaged (const juce::Slider&) const override;
    };

    void addRow (juce::AudioProcessorValueTreeState& tree, const std::vector<const char*>& labels, bool compact, int top);
    void putInState (nimb::ui::ExactKnob& knob, int state);

    PreviewLook look;
    std::vector<std::unique_ptr<nimb::ui::ExactKnob>> knobs;
};

#pragma once

#include "editor/controls/BarPanel.h"
#include "editor/controls/CoordinatedComboT.h"
#include "editor/controls/ExactKnob.h"
#include "editor/controls/PredelayReadout.h"
#include "editor/controls/SpaceCard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The bar panel as the editor will hold it: the four hero knobs, the sync box and the space card
// on the glass body, with the predelay readout painted over it.
class BarPreview : public juce::Component
{
public:
    explicit BarPreview (juce::AudioProcessorValueTreeState& tree);
    ~BarPreview() override;

    /** Lights and relabels everything for `space`, on the card page given. */
    void showSpace (int space, bool nimbPage);

    void setReadout (const nimb::ui::PredelayReadout& readout);

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int margin = 28;

private:
    juce::AudioProcessorValueTreeState& tree;
    nimb::ui::BarPanel panel;
    std::array<std::unique_ptr<nimb::ui::ExactKnob>, 4> heroKnobs;
    nimb::ui::CoordinatedComboT<juce::ComboBox> syncBox;
    std::unique_ptr<juce::ComboBoxParameterAttachment> syncAttachment;
    nimb::ui::SpaceCard card;
    nimb::ui::PredelayReadout readout;
    juce::Rectangle<int> readoutArea;
};

#pragma once

#include "ui/FeelSlider.h"
#include "ui/GlassTooltip.h"
#include "ui/ParameterValueEntry.h"
#include "ui/ShortcutSet.h"
#include "ui/ShortcutSheet.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/** The gallery's page of interaction elements: feel sliders bound to a parameter, the value entry
    showing a value and showing a rejected one, the shortcut sheet over a small stage, and a tooltip. */
class InteractionElements : public juce::Component
{
public:
    InteractionElements();
    ~InteractionElements() override;

    static constexpr int preferredHeight = 340;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** Paints one tooltip the way the tooltip window would show it. */
    class TooltipPreview : public juce::Component
    {
    public:
        explicit TooltipPreview (juce::String text);
        void paint (juce::Graphics&) override;
        juce::Rectangle<int> naturalSize();

    private:
        juce::String tip;
        plexa::ui::GlassTooltipLookAndFeel look;
    };

    juce::AudioParameterFloat decay { juce::ParameterID { "decay", 1 }, "Decay",
                                      juce::NormalisableRange<float> (0.1f, 20.0f, 0.0f, 0.4f), 2.4f };
    juce::AudioParameterFloat predelay { juce::ParameterID { "predelay", 1 }, "Predelay", { 0.0f, 500.0f }, 120.0f };

    plexa::ui::FeelSlider knob, linear;
    std::unique_ptr<juce::SliderParameterAttachment> knobAttachment, linearAttachment;
    plexa::ui::ParameterValueEntry normalEntry { predelay, "Predelay", {} };
    plexa::ui::ParameterValueEntry errorEntry { predelay, "Predelay", {} };
    plexa::ui::ParameterValueEntry bareEntry { decay, "Decay", {} };
    TooltipPreview tooltip;

    juce::Component sheetStage;
    plexa::ui::ShortcutSet shortcuts;
    std::unique_ptr<plexa::ui::ShortcutSheet> sheet;
};

#pragma once

#include "editor/controls/KnobValueText.h"
#include "editor/controls/CoordinatedSlider.h"
#include "ui/FeelSpec.h"
#include "ui/ParameterValueEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace nimb::ui
{
/** The editor's value control: a rotary knob bound to one parameter, its label and an exact-value
    field that shows the value with its unit and takes typed values. Every interaction of its
    slider or field is the knob's, claimed from the window's coordinator first. A dormant knob
    keeps its value but takes no input, and says why. */
class ExactKnob : public juce::Component,
                  public plexa::ui::InteractionParticipant
{
public:
    ExactKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& label,
               bool compact, double defaultValue, const plexa::ui::FeelSpec& feel);
    ~ExactKnob() override;

    /** Installs the value texts for `unit` (" ms", "%", " Hz", …) and the knob's tooltip. */
    void configureValue (const juce::String& unit, const juce::String& tooltip);

    void setDormant (bool shouldBeDormant, const juce::String& message);
    bool isDormant() const noexcept { return dormant; }

    void setUiScale (float scale);
    float getUiScale() const noexcept { return uiScale; }

    /** Shows and accepts at most `cap` (0: no cap); ends the knob's interaction when it changes. */
    void setDisplayCap (double cap);
    double getDisplayCap() const noexcept { return displayCap; }

    /** The slider's travel: the parameter's own range, or start..cap when a cap is set. */
    void useParameterRange();
    void useCappedRange (double end);

    void setLabel (const juce::String& newLabel);
    const juce::String& getLabel() const noexcept { return label; }

    void setTooltip (const juce::String& tooltip);
    const juce::String& getTooltip() const noexcept { return tooltip; }

    void setAccent (juce::Colour accent);

    /** Closes an open exact-value field without applying it, ends wheel and key gestures and
        finishes a drag in progress. */
    void endInteraction() override;

    /** The text the value field shows for the parameter's current value. */
    juce::String getValueText() const;

    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    CoordinatedSlider& getSlider() noexcept { return slider; }
    plexa::ui::ParameterValueEntry* getEntry() noexcept { return entry.get(); }
    juce::Rectangle<int> getLabelBounds() const noexcept { return labelBounds; }
    bool isCompact() const noexcept { return compact; }

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void focusGained (FocusChangeType) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** The label line as painted: the label, and while dormant the mark after it, spaced as
        tightly as the label's width needs. */
    struct LabelLine
    {
        juce::String text;
        juce::Font font;
    };

    LabelLine labelLine() const;

    /** Said after the label of a dormant knob: the value is kept, the sound does not use it now. */
    static constexpr const char* dormantMark = "UNUSED";

private:
    KnobValueFormat valueFormat() const;
    void installValueTexts();
    void layoutVertical (int w, int h);
    void layoutCompact (int w, int h);
    int scaled (double v) const { return juce::roundToInt (v * uiScale); }

    juce::RangedAudioParameter* parameter = nullptr;
    CoordinatedSlider slider;
    std::unique_ptr<plexa::ui::ParameterValueEntry> entry;
    juce::String label, unit, tooltip, dormantMessageText;
    juce::Rectangle<int> labelBounds;
    const bool compact;
    bool dormant = false;
    float uiScale = 1.0f;
    double displayCap = 0.0;
    juce::Colour accent { 0xff6fa8ff };

    // Destroyed first, so the slider never outlives its binding.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExactKnob)
};
} // namespace nimb::ui

#pragma once

#include "FeelSpec.h"
#include "GestureCoalescer.h"
#include "InteractionCoordinator.h"
#include "WheelStepper.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <optional>

namespace plexa::ui
{
/** The small value box under a control's name: shows the parameter's value, takes an exact typed
    value, steps it with the wheel and arrow keys inside one coalesced host gesture, and resets it
    with the host's reset click. A typed value that cannot be used stays in the field with a
    message giving the range; the parameter is only touched by values it accepts. */
class ParameterValueEntry : public juce::Component,
                            public juce::SettableTooltipClient
{
public:
    using ValueToText = std::function<juce::String (float)>;
    using TextToValue = std::function<std::optional<float> (const juce::String&)>;

    ParameterValueEntry (juce::RangedAudioParameter& parameter, const juce::String& name,
                         const juce::String& tooltip, juce::UndoManager* undoManager = nullptr);
    ~ParameterValueEntry() override;

    /** The control the entry's interactions belong to (its knob or display); null: none. The
        entry starts nothing while the owner may not interact, and claims the interaction before
        it starts a gesture (which may disable or delete the entry). */
    void setInteractionOwner (InteractionParticipant* owner) noexcept { interactionOwner = owner; }

    void setValueTextFunctions (ValueToText valueToText, TextToValue textToValue);
    void setFeel (const FeelSpec& newFeel);
    void setScale (float newScale);
    void setColours (juce::Colour background, juce::Colour text, juce::Colour accent);
    void setShowLabel (bool shouldShowLabel);
    void setFramed (bool shouldBeFramed);
    void setValueJustification (juce::Justification justification);

    void beginEdit();
    /** True when the edit is over, false when it must stay open (rejected or not allowed now). */
    bool commitEdit();
    void cancelEdit();
    void clearError();
    /** Claims the interaction for the entry's owner; true when the entry (still there) may start a
        gesture. */
    bool prepareGesture();
    void closeGestureAndRepaint();

    /** One complete host gesture setting `value` (real units), unless the parameter already holds
        it. Sends nothing more once `entry` has gone, apart from closing a gesture it began. */
    static void completeGesture (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager,
                                 float value, juce::Component::SafePointer<ParameterValueEntry> entry);

    bool isEditing() const noexcept { return editing; }
    bool isShowingError() const noexcept { return errorShown; }
    float getCurrentValue() const noexcept { return currentValue; }
    juce::TextEditor& getTextEditor() noexcept { return editor; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

private:
    InteractionParticipant* interactionOwner = nullptr;
    bool isAllowed() const;
    void closeEditor();
    void showError();
    void applyEditorLook();
    void editorFocusLost();
    void editorTextChanged();
    int scaled (float size) const { return juce::roundToInt (size * scale); }

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* undoManager = nullptr;
    juce::String name, startText, errorText;
    float currentValue = 0.0f;
    float scale = 1.0f;
    bool framed = true;
    juce::Justification valueJustification = juce::Justification::centredLeft;
    bool editing = false, errorShown = false, showLabel = true;
    ValueToText valueToText;
    TextToValue textToValue;
    FeelSpec feel;
    juce::Colour backgroundColour { 0xff14161a }, textColour { 0xffe0e3e8 }, accentColour { 0xffff684e };

    // Torn down in reverse order: the coalescer ends its gesture first, the editor goes last.
    juce::TextEditor editor;
    juce::ParameterAttachment attachment;
    GestureCoalescer coalescer;
    WheelStepper wheel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueEntry)
};
} // namespace plexa::ui

/*
 * Shows a parameter's value as text in a box and lets it change in three ways: a plain click opens
 * a text field for an exact value, a reset click restores the default, and wheel notches and arrow
 * keys step it through the gesture coalescer. The attachment keeps currentValue and the drawn text
 * in step with the parameter. Each action first claims the window's interaction and checks again
 * that it is allowed. Because host calls can destroy the component, a SafePointer is checked after
 * each step that may reach the host.
 */
#include "ParameterValueEntry.h"
#include "HostModifiers.h"
#include "ParseNumber.h"
#include "WindowFocus.h"
#include "../glass/BrandFont.h"

#include <cmath>

namespace plexa::ui
{
namespace
{
    const juce::Colour errorColour { 0xffff8677 };

    // Equal within float precision: an absolute floor for values near zero, else relative to the
    // larger magnitude. Written out because JUCE's own approximatelyEqual has changed its rule.
    bool sameNormalisedValue (float a, float b)
    {
        // The arguments are normalised values; the floor is the smallest normal float and the
        // factor is the float epsilon. For 0.5 and 0.50000005 the difference of 5e-8 is below
        // 0.50000005 times 1.19e-7 (about 6e-8), so the two count as equal.
        const auto difference = std::abs (a - b);
        return difference <= 1.1754944e-38f
            || difference <= juce::jmax (std::abs (a), std::abs (b)) * 1.1920929e-7f;
    }
}

ParameterValueEntry::ParameterValueEntry (juce::RangedAudioParameter& p, const juce::String& entryName,
                                          const juce::String& tooltip, juce::UndoManager* um)
    : parameter (p),
      undoManager (um),
      name (entryName),
      attachment (p, [this] (float value) { currentValue = value; repaint(); }, um)
{
    setName (name);
    setTitle (name);
    setTooltip (tooltip);
    setWantsKeyboardFocus (true);

    valueToText = [this] (float value) { return parameter.getText (parameter.convertTo0to1 (value), 64); };
    textToValue = [] (const juce::String& text) { return parseNumberWithSuffix (text, {}); };

    editor.setName (name + " exact value");
    editor.setMultiLine (false);
    editor.setJustification (juce::Justification::centredLeft);
    editor.setTooltip (tooltip);
    applyEditorLook();
    editor.onReturnKey = [this] { commitEdit(); };
    editor.onEscapeKey = [this] { cancelEdit(); };
    editor.onFocusLost = [this] { editorFocusLost(); };
    editor.onTextChange = [this] { editorTextChanged(); };
    addChildComponent (editor);

    coalescer.bind (&parameter);
    // Sent last, once the editor and the coalescer exist, so the first value fills currentValue
    // and repaints.
    attachment.sendInitialUpdate();
}

ParameterValueEntry::~ParameterValueEntry()
{
    // Tearing down must never commit what happens to be typed.
    editor.onFocusLost = nullptr;
    // With both callbacks cleared and editing off, nothing that destroying the editor sets off can
    // reach commitEdit.
    editor.onTextChange = nullptr;
    editing = false;
    // Closes any open coalesced gesture, so the host is not left with a begin that has no end.
    coalescer.endNow();
}

bool ParameterValueEntry::isAllowed() const
{
    return interactionOwner == nullptr || interactionOwner->mayInteract();
}

void ParameterValueEntry::applyEditorLook()
{
    const auto font = brandFont (14.0f * scale, false);
    editor.setFont (font);
    // setFont only affects text added later, so the text already in the field is restyled as well.
    editor.applyFontToAllText (font);
    editor.setColour (juce::TextEditor::backgroundColourId, backgroundColour);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::TextEditor::highlightColourId, accentColour.withAlpha ((juce::uint8) 0x4c));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.applyColourToAllText (textColour);
}

void ParameterValueEntry::setValueTextFunctions (ValueToText newValueToText, TextToValue newTextToValue)
{
    // An open edit is dropped, so text typed under the old functions is never parsed by the new
    // ones.
    cancelEdit();
    valueToText = std::move (newValueToText);
    textToValue = std::move (newTextToValue);
    repaint();
}

void ParameterValueEntry::setFeel (const FeelSpec& newFeel)
{
    // A running wheel or key run ends before the step sizes it uses change.
    coalescer.endNow();
    feel = newFeel;
}

void ParameterValueEntry::setScale (float newScale)
{
    scale = newScale;
    applyEditorLook();
    resized();
    repaint();
}

void ParameterValueEntry::setColours (juce::Colour background, juce::Colour text, juce::Colour accent)
{
    backgroundColour = background;
    textColour = text;
    accentColour = accent;
    applyEditorLook();
    repaint();
}

void ParameterValueEntry::setShowLabel (bool shouldShowLabel)
{
    showLabel = shouldShowLabel;
    resized();
    repaint();
}

void ParameterValueEntry::setFramed (bool shouldBeFramed)
{
    framed = shouldBeFramed;
    repaint();
}

void ParameterValueEntry::setValueJustification (juce::Justification justification)
{
    valueJustification = justification;
    repaint();
}

bool ParameterValueEntry::prepareGesture()
{
    SafePointer<ParameterValueEntry> self (this);

    // Ending other participants reaches the host, which may destroy this entry; the answer depends
    // on whether the entry still exists and the window is not busy ending.
    if (interactionOwner != nullptr)
        interactionOwner->claimInteraction();

    return self != nullptr && isAllowed();
}

void ParameterValueEntry::closeGestureAndRepaint()
{
    SafePointer<ParameterValueEntry> self (this);
    // Ending reaches the host, so the repaint happens only if this entry survived.
    coalescer.endNow();

    if (self != nullptr)
        repaint();
}

void ParameterValueEntry::beginEdit()
{
    if (! isEnabled() || editing || ! isAllowed())
        return;

    SafePointer<ParameterValueEntry> self (this);

    if (! prepareGesture())
        return;

    // An open wheel or key gesture ends before typing starts, so a typed value never joins it.
    coalescer.endNow();

    if (self == nullptr || ! isAllowed())
        return;

    clearError();
    editing = true;
    startText = valueToText (currentValue);
    editor.setText (startText, false);
    editor.setVisible (true);
    editor.grabKeyboardFocus();
    editor.selectAll();
    rememberFocusInWindow (editor);

    if (self != nullptr)
        repaint();
}

void ParameterValueEntry::closeEditor()
{
    // Editing goes off before the editor hides, so the focus loss that hiding causes commits nothing.
    const auto hadFocus = editor.hasKeyboardFocus (true);
    editing = false;
    clearError();
    editor.setVisible (false);

    // The keys come back to the box, also when the host next hands the window the keyboard.
    if (hadFocus && isShowing())
    {
        SafePointer<ParameterValueEntry> self (this);
        // Taking the focus runs focus callbacks, which may destroy this entry.
        grabKeyboardFocus();

        if (self == nullptr)
            return;

        rememberFocusInWindow (*this);

        if (self == nullptr)
            return;
    }

    repaint();
}

void ParameterValueEntry::cancelEdit()
{
    closeEditor();
}

void ParameterValueEntry::showError()
{
    const auto& range = parameter.getNormalisableRange();
    const auto message = "Invalid value. Enter " + valueToText (range.start) + " to " + valueToText (range.end);

    errorShown = true;
    // Kept so editorTextChanged removes the error only once the rejected text has been changed.
    errorText = editor.getText();
    editor.setTooltip (message);
    setDescription (message);
    // Without a label, the error mark takes room from the field's right edge.
    resized();
    repaint();
}

bool ParameterValueEntry::commitEdit()
{
    if (! editing)
        return true;

    // Untouched text is never parsed back, so a value shown rounded is not overwritten with its
    // rounded form.
    if (editor.getText() == startText)
    {
        closeEditor();
        return true;
    }

    // While the window is busy ending, the field stays open with its text and nothing is sent.
    if (! isAllowed())
        return false;

    const auto& range = parameter.getNormalisableRange();
    const auto typed = textToValue (editor.getText());

    // Values outside the range are rejected, not clamped: with a range of 0 to 10, typing 12 shows
    // the error.
    if (! typed.has_value() || ! std::isfinite (*typed) || *typed < range.start || *typed > range.end)
    {
        showError();
        return false;
    }

    // Snaps to the range's interval and keeps the result inside the range; with an interval of
    // 0.5, 3.3 becomes 3.5.
    const auto legal = juce::jlimit (range.start, range.end, range.snapToLegalValue (*typed));
    SafePointer<ParameterValueEntry> self (this);
    // The editor closes before the value goes out, so the focus loss from hiding commits nothing;
    // closing may also destroy this entry.
    closeEditor();

    // A value equal to the one shown sends no gesture.
    if (self != nullptr && legal != currentValue)
        completeGesture (parameter, undoManager, legal, self);

    if (self != nullptr)
        repaint();

    return true;
}

void ParameterValueEntry::completeGesture (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager,
                                           float value, juce::Component::SafePointer<ParameterValueEntry> entry)
{
    const auto normalised = parameter.convertTo0to1 (value);

    // When the normalised value does not change, there is no undo transaction and no gesture.
    if (sameNormalisedValue (normalised, parameter.getValue()))
        return;

    // Each committed value or reset becomes an undo step of its own.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // If the entry is gone by now, no gesture is opened.
    if (entry == nullptr)
        return;

    parameter.beginChangeGesture();

    if (entry != nullptr)
        parameter.setValueNotifyingHost (normalised);

    // Once begun, the gesture is always ended, even when the host destroyed the entry inside
    // beginChangeGesture; in that case only the value is skipped.
    parameter.endChangeGesture();
}

void ParameterValueEntry::clearError()
{
    const auto wasShown = errorShown;
    errorShown = false;
    errorText.clear();
    setDescription ({});
    // The field's tooltip returns to the box's own once the error message is gone.
    editor.setTooltip (getTooltip());

    if (wasShown)
        resized();
}

void ParameterValueEntry::editorFocusLost()
{
    // The loss arrives a message late; a field holding the focus again lost it only to the window
    // passing it through (a host taking the keyboard back for a moment).
    if (editor.hasKeyboardFocus (true))
        return;

    // A changed text is neither committed nor thrown away while the window is busy ending.
    if (editor.getText() != startText && ! isAllowed())
        return;

    // A rejected value never stays on screen once the field has lost focus.
    if (editing && ! commitEdit())
        cancelEdit();
}

void ParameterValueEntry::editorTextChanged()
{
    // The error stays as long as the field still holds the rejected text.
    if (errorShown && editor.getText() != errorText)
        clearError();

    repaint();
}

void ParameterValueEntry::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ParameterValueEntry::mouseExit (const juce::MouseEvent&)
{
    // Leaving the box ends a wheel run at once instead of waiting for the idle limit.
    closeGestureAndRepaint();
}

void ParameterValueEntry::mouseDown (const juce::MouseEvent& e)
{
    // Context clicks are not ours. Control alone marks one only on macOS: elsewhere Control is
    // the Command key, which resets.
    if (! isEnabled() || e.mods.isPopupMenu() || ! isAllowed())
        return;

    // Any press other than the exact reset mask opens the text field.
    if (! isResetClick (e.mods, hostModifiers()))
    {
        beginEdit();
        return;
    }

    SafePointer<ParameterValueEntry> self (this);

    if (! prepareGesture())
        return;

    // An open field is closed without committing before the reset.
    closeEditor();
    coalescer.endNow();

    // The default is stored normalised, and completeGesture takes real units.
    if (self != nullptr && isAllowed())
        completeGesture (parameter, undoManager,
                         parameter.convertFrom0to1 (parameter.getDefaultValue()), self);
}

void ParameterValueEntry::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    // No stepping while typing or while a mouse button is held.
    if (! isEnabled() || editing || e.mods.isAnyMouseButtonDown() || ! isAllowed())
        return;

    // Zero when the wheel moved less than a whole step; such an event only keeps an open gesture
    // alive.
    const auto steps = wheel.step (details, e.eventTime);

    if (steps == 0)
    {
        coalescer.refresh();
        return;
    }

    // Shift selects the fine step here, whatever the host's fine modifier is.
    if (prepareGesture())
        coalescer.stepBy (steps, feel, e.mods.isShiftDown());
}

bool ParameterValueEntry::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    // Escape is taken only while editing; otherwise it passes on.
    if (key == juce::KeyPress::escapeKey && editing)
    {
        cancelEdit();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        // Return is always consumed, even while already editing, when beginEdit does nothing.
        beginEdit();
        return true;
    }

    const auto mods = key.getModifiers();

    // Any modifier other than Shift alone leaves the key to other handlers.
    if (mods != juce::ModifierKeys() && mods != juce::ModifierKeys (juce::ModifierKeys::shiftModifier))
        return false;

    const auto code = key.getKeyCode();
    // Right counts as up and left as down, one step per press.
    const auto up = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey;
    const auto down = code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey;

    if (! up && ! down)
        return false;

    // An arrow key is consumed even when the step is not allowed.
    if (isAllowed() && prepareGesture())
        coalescer.stepBy (up ? 1 : -1, feel, mods.isShiftDown());

    return true;
}

void ParameterValueEntry::enablementChanged()
{
    if (! isEnabled())
    {
        // Disabling drops an open edit without committing it and ends any wheel or key gesture.
        closeEditor();
        coalescer.endNow();
    }

    repaint();
}

void ParameterValueEntry::focusGained (FocusChangeType)
{
    // A window handing the keyboard back to the box while it edits means the field.
    if (editing && editor.isVisible())
    {
        editor.grabKeyboardFocus();
        return;
    }

    repaint();
}

void ParameterValueEntry::focusLost (FocusChangeType)
{
    closeGestureAndRepaint();
}

void ParameterValueEntry::resized()
{
    const auto xInset = scaled (5.0f);
    const auto yInset = scaled (3.0f);
    const auto labelHeight = showLabel ? scaled (15.0f) : 0;
    // Without a label, the error mark sits at the right of the value row, so the field gives up
    // that width; with a label, the mark sits in the label row.
    const auto errorInset = (! showLabel && errorShown) ? scaled (16.0f) : 0;

    editor.setBounds (xInset, labelHeight + yInset,
                      juce::jmax (0, getWidth() - 2 * xInset - errorInset),
                      juce::jmax (0, getHeight() - 2 * yInset - labelHeight));
}

void ParameterValueEntry::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    const auto focused = hasKeyboardFocus (true);
    const auto enabled = isEnabled();

    if (framed)
    {
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x47));
        g.drawLine (4.5f, 1.5f, w - 4.5f, 1.5f);
        g.setColour (textColour.withAlpha ((juce::uint8) 0x0d));
        g.drawLine (4.5f, h - 1.5f, w - 4.5f, h - 1.5f);

        if (errorShown || focused)
        {
            g.setColour (errorShown ? errorColour : accentColour);
            g.drawRoundedRectangle (r, 4.0f, 1.4f);
        }
        else
        {
            g.setColour (textColour.withAlpha ((juce::uint8) (isMouseOver (true) ? 0x73 : 0x29)));
            g.drawRoundedRectangle (r, 4.0f, 1.0f);
        }
    }
    else if (errorShown || focused)
    {
        g.setColour (errorShown ? errorColour : accentColour.withAlpha ((juce::uint8) 0xcc));
        g.drawRoundedRectangle (2.0f, 2.0f, w - 4.0f, h - 4.0f, 3.0f, 1.0f);
    }

    auto area = getLocalBounds().reduced (scaled (9.0f), scaled (4.0f));
    const auto errorWidth = scaled (16.0f);
    juce::Rectangle<int> labelRow;

    if (showLabel)
    {
        labelRow = area.removeFromTop (juce::jmin (area.getHeight(), scaled (14.0f)));
        auto labelText = labelRow;

        if (errorShown)
            labelText.removeFromRight (errorWidth);

        g.setColour (textColour.withAlpha ((juce::uint8) (enabled ? 0xa6 : 0x4c)));
        g.setFont (brandFont (10.0f * scale, false).withExtraKerningFactor (0.06f));
        g.drawText (name.toUpperCase(), labelText, juce::Justification::centredLeft, true);
    }

    if (errorShown)
    {
        // The mark goes on the label row when there is one, otherwise at the right of the value
        // area.
        const auto markRow = showLabel ? labelRow : area;
        g.setColour (textColour);
        g.setFont (brandFont (12.0f * scale, false));
        g.drawText ("!", markRow.withLeft (markRow.getRight() - juce::jmin (markRow.getWidth(), scaled (14.0f))),
                    juce::Justification::centred, false);
    }

    // While editing, the field shows the text, so the value is not drawn beneath it.
    if (! editing)
    {
        auto valueRow = area;

        if (errorShown && ! showLabel)
            valueRow.removeFromRight (errorWidth);

        g.setColour (textColour.withAlpha ((juce::uint8) (enabled ? 0xff : 0x66)));
        g.setFont (brandFont (14.0f * scale, false));
        g.drawText (valueToText (currentValue), valueRow, valueJustification, true);
    }
}
} // namespace plexa::ui

/*
 * Builds the knob from a velocity-mode rotary slider and, when the parameter exists, an
 * exact-value entry. The slider is bound to the parameter through an attachment, and the knob lays
 * out both beside a painted label, in a vertical or a compact arrangement. Value texts are rebuilt
 * from the unit, the parameter and the display cap, and are shared by slider and entry, so both
 * format and parse alike. Dormancy, a cap change and hiding each call endInteraction first, which
 * closes the entry's gesture, cancels its edit and finishes the slider's drag. Keyboard traversal
 * treats the whole knob as one Tab stop that hands focus to its slider.
 */
#include "editor/controls/ExactKnob.h"

#include "glass/BrandFont.h"
#include "glass/Palette.h"

#include <cmath>

namespace nimb::ui
{
// An unknown parameterId still builds a working-looking slider, but construction stops at the null
// check: no entry, no attachment, no focus container and no value texts.
ExactKnob::ExactKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& knobLabel,
                      bool isCompact, double defaultValue, const plexa::ui::FeelSpec& feel)
    : parameter (tree.getParameter (parameterId)),
      label (knobLabel),
      compact (isCompact)
{
    setName (label);
    setTitle (label);

    slider.setName (label);
    slider.setTitle (label);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setVelocityBasedMode (true);
    slider.setVelocityModeParameters (0.85, 1, 0.05, false, juce::ModifierKeys::ctrlAltCommandModifiers);
    slider.setWantsKeyboardFocus (true);
    slider.setFeel (feel);
    slider.knob = compact ? plexa::glass::SliderFace::Knob::utility : plexa::glass::SliderFace::Knob::lit;

    // The slider's claims go through the knob, so claiming for the slider also claims for the
    // knob's entry.
    slider.setInteractionOwner (this);
    addAndMakeVisible (slider);

    if (parameter == nullptr)
        return;

    entry = std::make_unique<plexa::ui::ParameterValueEntry> (*parameter, label, juce::String());
    entry->setName (label + " exact value");
    entry->setTitle (label + " exact value");
    entry->setShowLabel (false);
    entry->setFramed (true);
    entry->setValueJustification (compact ? juce::Justification::centredLeft : juce::Justification::centred);
    entry->setFeel (feel);
    entry->setInteractionOwner (this);
    addAndMakeVisible (*entry);

    // One Tab stop per knob, on its slider; the value box takes the keys when clicked or opened with Return.
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // The attachment comes before useParameterRange and installValueTexts, so the range and the
    // text functions set afterwards are the ones the slider keeps.
    attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider);
    useParameterRange();

    // With reset enabled, a double-click or an Alt-click returns to defaultValue; the double-click
    // still passes through the slider's claim first.
    if (feel.resetOnDoubleClick)
        slider.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    else
        slider.setDoubleClickReturnValue (false, defaultValue);

    // Applies the initial accent colour to the entry created above.
    setAccent (accent);
    installValueTexts();
}

ExactKnob::~ExactKnob()
{
    // The host must see the end of whatever gesture is open before the binding goes.
    slider.endInteraction();

    if (entry != nullptr)
        entry->closeGestureAndRepaint();
}

KnobValueFormat ExactKnob::valueFormat() const
{
    return knobValueFormatFor (parameter, unit, displayCap);
}

void ExactKnob::installValueTexts()
{
    const auto format = valueFormat();
    // The lambdas copy the format, so a later change of unit or cap needs installValueTexts again
    // to take effect.
    const auto fromText = [format] (const juce::String& text) { return knobTextToValue (text, format); };
    const auto toText = [format] (double value) { return knobValueToText (value, format); };

    slider.textFromValueFunction = toText;
    // Text that does not parse yields the slider's current value, so a bad entry leaves the value
    // where it was.
    slider.valueFromTextFunction = [this, fromText] (const juce::String& text)
    {
        const auto value = fromText (text);
        return value.has_value() ? (double) *value : slider.getValue();
    };

    if (entry != nullptr)
        entry->setValueTextFunctions ([toText] (float value) { return toText (value); }, fromText);
}

juce::String ExactKnob::getValueText() const
{
    if (parameter == nullptr)
        return {};

    // Returns an empty string when no parameter is bound; otherwise converts the normalised value
    // to its real value before formatting.
    return knobValueToText (parameter->convertFrom0to1 (parameter->getValue()), valueFormat());
}

void ExactKnob::configureValue (const juce::String& newUnit, const juce::String& newTooltip)
{
    // Trimming makes " ms" and "ms" give the same text.
    unit = newUnit.trim();
    installValueTexts();
    setTooltip (newTooltip);
}

void ExactKnob::setTooltip (const juce::String& newTooltip)
{
    tooltip = newTooltip;
    // While dormant, the dormant message replaces the tooltip, but the tooltip is kept so waking
    // restores it.
    slider.setTooltip (dormant ? dormantMessageText : tooltip);

    if (entry != nullptr)
        entry->setTooltip (dormant ? dormantMessageText : tooltip);

    repaint();
}

void ExactKnob::setLabel (const juce::String& newLabel)
{
    if (newLabel == label)
        return;

    label = newLabel;
    setName (label);
    setTitle (label);
    slider.setTitle (label);

    if (entry != nullptr)
        entry->setTitle (label + " exact value");

    repaint();
}

void ExactKnob::setDormant (bool shouldBeDormant, const juce::String& message)
{
    // A call that does not change the state is ignored along with its message, so an already
    // dormant knob keeps its first message.
    if (shouldBeDormant == dormant)
        return;

    juce::Component::SafePointer<ExactKnob> self (this);
    // Ends any open gesture before the controls are disabled; the SafePointer covers the knob
    // being deleted while the gesture closes.
    endInteraction();

    if (self == nullptr)
        return;

    dormant = shouldBeDormant;
    dormantMessageText = dormant ? message : juce::String();
    slider.setEnabled (! dormant);

    if (entry != nullptr)
        entry->setEnabled (! dormant);

    setDescription (dormantMessageText);
    // Reapplies the stored tooltip so the slider and entry pick the text that matches the new
    // state.
    setTooltip (tooltip);
}

void ExactKnob::setUiScale (float scale)
{
    // uiScale is clamped to 0.8–1.5.
    uiScale = juce::jlimit (0.8f, 1.5f, scale);

    if (entry != nullptr)
    {
        // The entry never shrinks below 0.95: a uiScale of 0.8 gives an entry scale of 0.95, and
        // 1.2 gives 1.2.
        entry->setScale (juce::jlimit (0.75f, 2.5f, juce::jmax (uiScale, 0.95f)));
        entry->getTextEditor().setCaretVisible (true);
    }

    resized();
    repaint();
}

void ExactKnob::setDisplayCap (double cap)
{
    if (cap == displayCap)
        return;

    juce::Component::SafePointer<ExactKnob> self (this);
    endInteraction();

    if (self == nullptr)
        return;

    // Only the texts change here; the slider's travel follows useCappedRange or useParameterRange.
    displayCap = cap;
    installValueTexts();
    repaint();
}

void ExactKnob::useParameterRange()
{
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    slider.setNormalisableRange ({ (double) range.start, (double) range.end, (double) range.interval, (double) range.skew });
    // dontSendNotification syncs the position without writing the parameter or opening a gesture.
    slider.setValue (parameter->convertFrom0to1 (parameter->getValue()), juce::dontSendNotification);
}

void ExactKnob::useCappedRange (double end)
{
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto start = (double) range.start;
    // Place 0.4 at the middle of the travel when the range reaches below it.
    const auto skew = start < 0.4 && end > 0.4 ? -std::log (2.0) / std::log ((0.4 - start) / (end - start)) : 1.0;
    slider.setNormalisableRange ({ start, end, (double) range.interval, skew });
    slider.setValue (parameter->convertFrom0to1 (parameter->getValue()), juce::dontSendNotification);
}

void ExactKnob::setAccent (juce::Colour newAccent)
{
    accent = newAccent;

    if (entry != nullptr)
        entry->setColours (plexa::glass::glassBg, plexa::glass::textHi, accent);
}

void ExactKnob::endInteraction()
{
    juce::Component::SafePointer<ExactKnob> self (this);

    // The gesture is closed first so the host sees it end. Closing may delete the knob, hence the
    // check before touching anything else.
    if (entry != nullptr)
        entry->closeGestureAndRepaint();

    if (self == nullptr)
        return;

    // Drops typed text without applying it.
    if (entry != nullptr)
        entry->cancelEdit();

    slider.endInteraction();
}

void ExactKnob::visibilityChanged()
{
    if (! isVisible())
        endInteraction();
}

ExactKnob::LabelLine ExactKnob::labelLine() const
{
    // The font grows with the UI scale but not below 9.5: a uiScale of 0.8 gives 8.4, so 9.5 is
    // used.
    auto font = plexa::brandFont (juce::jmax (9.5f, 10.5f * uiScale), true).withExtraKerningFactor (0.075f);
    const auto width = (float) labelBounds.getWidth();
    const auto dot = juce::String::fromUTF8 ("\xc2\xb7");
    auto text = dormant ? label + " " + dot + " " + dormantMark : label;

    // The words must stay whole: the spacing gives way first, never a word.
    if (font.getStringWidthFloat (text) > width)
        font = font.withExtraKerningFactor (0.0f);

    // The last fallback drops the spaces around the dot, giving for example "SIZE·UNUSED".
    if (dormant && font.getStringWidthFloat (text) > width)
        text = label + dot + dormantMark;

    return { text, font };
}

void ExactKnob::paint (juce::Graphics& g)
{
    const auto line = labelLine();
    g.setFont (line.font);
    g.setColour (dormant ? plexa::glass::textDim.withAlpha ((juce::uint8) 0x99) : plexa::glass::textMid);
    g.drawText (line.text, labelBounds, compact ? juce::Justification::centredLeft : juce::Justification::centred, false);
}

void ExactKnob::resized()
{
    // A 2 px margin on each side: the width loses 4 and every x starts at 2.
    const auto w = juce::jmax (0, getWidth() - 4);
    const auto h = getHeight();

    if (compact)
        layoutCompact (w, h);
    else
        layoutVertical (w, h);
}

void ExactKnob::layoutVertical (int w, int h)
{
    // Label on top, entry at the bottom, slider in between. For h = 120 at scale 1: label 0–17,
    // entry 94–120, slider 17–94.
    const auto labelHeight = juce::jmin (h, scaled (17));
    labelBounds = { 2, 0, w, labelHeight };

    const auto entryWidth = juce::jmin (scaled (96), w);
    const auto entryHeight = juce::roundToInt (26.0f * juce::jmax (uiScale, 0.95f));
    // When the space under the label is shorter than the entry, the entry keeps its height and is
    // centred on that space. For h = 30, used is 13 and the entry starts at y = 11, with a slider
    // height of 0.
    const auto used = juce::jmin (h - labelHeight, entryHeight);

    if (entry != nullptr)
        entry->setBounds ((w - entryWidth) / 2 + 2, h + (used - entryHeight) / 2 - used, entryWidth, entryHeight);

    slider.setBounds (2, labelHeight, w, juce::jmax (0, h - labelHeight - used));
}

void ExactKnob::layoutCompact (int w, int h)
{
    // The knob is a square of min(h, max(36, 46 × scale)) on the left. Label and entry share a 43
    // × f column, centred vertically. For w = 150, h = 60 at scale 1: knob 2,7 46×46, label 50,8
    // 102×17, entry 50,25 102×26.
    const auto knobSize = juce::jmin (h, juce::jmax (36, scaled (46)));
    const auto knobColumn = juce::jmin (w, knobSize);
    slider.setBounds ((knobColumn - knobSize) / 2 + 2, (h - knobSize) / 2, knobSize, knobSize);

    const auto f = juce::jmax (uiScale, 0.95f);
    const auto column = juce::roundToInt (43.0f * f);
    const auto top = (h - column) / 2;
    const auto rest = w - knobColumn;
    const auto gap = juce::jmin (rest, 2);
    labelBounds = { knobColumn + gap + 2, top, rest - gap, juce::jmin (column, juce::roundToInt (17.0f * f)) };

    if (entry != nullptr)
        entry->setBounds (labelBounds.getX(), labelBounds.getBottom(), labelBounds.getWidth(), top + column - labelBounds.getBottom());
}

namespace
{
// Inside the knob only the slider is a stop; Tab from it goes on to the control after the knob.
class KnobTraverser : public juce::ComponentTraverser
{
public:
    KnobTraverser (juce::Component& knobToTraverse, juce::Component& onlyStop) : knob (knobToTraverse), stop (onlyStop) {}

    juce::Component* getDefaultComponent (juce::Component*) override { return &stop; }
    // Next and previous ask the parent's traverser what lies beside the knob, so Tab skips the
    // entry and leaves the knob. Without a parent they give null.
    juce::Component* getNextComponent (juce::Component*) override { return besideTheKnob (true); }
    juce::Component* getPreviousComponent (juce::Component*) override { return besideTheKnob (false); }
    // Only the slider is offered as a focus target inside the knob.
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return { &stop }; }

private:
    juce::Component* besideTheKnob (bool next) const
    {
        auto* parent = knob.getParentComponent();
        auto traverser = parent != nullptr ? parent->createKeyboardFocusTraverser() : nullptr;

        if (traverser == nullptr)
            return nullptr;

        return next ? traverser->getNextComponent (&knob) : traverser->getPreviousComponent (&knob);
    }

    juce::Component& knob;
    juce::Component& stop;
};
} // namespace

std::unique_ptr<juce::ComponentTraverser> ExactKnob::createKeyboardFocusTraverser()
{
    return std::make_unique<KnobTraverser> (*this, slider);
}

// Focus that reaches the knob as a whole (Tab) goes on to its slider, as the same kind of change.
void ExactKnob::focusGained (FocusChangeType)
{
    // A disabled (dormant) or hidden slider does not take the focus, so it stays on the knob.
    if (slider.isShowing() && slider.isEnabled())
        slider.grabKeyboardFocus();
}

// Return on the knob opens its value box: the box is no Tab stop of its own.
bool ExactKnob::keyPressed (const juce::KeyPress& key)
{
    // Other keys, and Return when there is no entry or it is disabled (dormant), return false so
    // the key passes on.
    if (key != juce::KeyPress::returnKey || entry == nullptr || ! entry->isEnabled())
        return false;

    entry->beginEdit();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ExactKnob::createAccessibilityHandler()
{
    // The knob is a named group; its slider carries the value and the field the exact entry.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}
} // namespace nimb::ui

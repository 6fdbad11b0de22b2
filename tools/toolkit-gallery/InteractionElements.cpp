/*
 * Builds a gallery page of interaction widgets bound to two local float parameters: a rotary and a
 * linear FeelSlider, three ParameterValueEntry fields, a TooltipPreview, and a shortcut sheet
 * shown over a stage component. The anonymous Layout struct derives every rectangle from the
 * component's bounds, and both paint (captions) and resized (child bounds) construct it, so
 * captions and widgets stay aligned. The constructor wires widgets to parameters, then calls
 * setSize, which runs resized. Finally it puts errorEntry into its rejected state. The destructor
 * drops the slider attachments before the sliders themselves are destroyed.
 */
#include "InteractionElements.h"

#include "glass/BrandFont.h"
#include "glass/Palette.h"
#include "ui/ParseNumber.h"

namespace
{
const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");

// Rounds to the nearest whole millisecond, so 119.6 shows as "120 ms".
juce::String millisecondsText (float value)
{
    return juce::String (juce::roundToInt (value)) + " ms";
}

// Inverse of millisecondsText; the pair is handed to both predelay entries.
std::optional<float> millisecondsValue (const juce::String& text)
{
    return plexa::ui::parseNumberWithSuffix (text, "ms");
}

// The four mouse gestures carry no key and no action, only their text; the key entries get empty
// lambdas, so their actions do nothing here.
void fillShortcuts (plexa::ui::ShortcutSet& set)
{
    set.setSection ("Controls");
    set.add ({}, "drag", "Turn a knob", {});
    set.add ({}, "SHIFT + drag", "Fine adjustment", {});
    set.add ({}, "SHIFT + wheel", "Fine steps", {});
    set.add ({}, "CMD + click", "Reset to default", {});
    set.setSection ("Keys");
    set.add (juce::KeyPress ('a'), "Toggle compare slots A and B", [] {});
    set.add (juce::KeyPress ('f'), "Freeze the tail", [] {});
    set.add (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0),
             "Redo", [] {});
    // The third argument supplies the typed character explicitly alongside the shifted slash.
    set.add (juce::KeyPress ('/', juce::ModifierKeys::shiftModifier, '?'), "Show this sheet", [] {});
}

// Text is upper-cased and sits on the bottom-left of its strip, just above the content it labels;
// the final true lets drawText shorten text that is too long with an ellipsis.
void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (plexa::glass::textDim);
    g.setFont (plexa::brandFont (10.0f, true).withExtraKerningFactor (0.08f));
    g.drawText (text.toUpperCase(), area, juce::Justification::bottomLeft, true);
}

// Where each piece goes; shared by paint (captions) and resized (components).
struct Layout
{
    explicit Layout (juce::Rectangle<int> bounds)
    {
        auto area = bounds.reduced (4);
        // The stage takes the right side, at most 560 wide: at width 1052, reduced(4) leaves 1044,
        // half is 522, so the stage is 522 and 498 remain after the 24 gap.
        stage = area.removeFromRight (juce::jmin (560, area.getWidth() / 2));
        area.removeFromRight (24);

        // Of the 110-high slider row, 18 go to the caption; the knob is centred at 84 by 84 in a
        // 90-wide cell, and with 498 available the linear slider gets 392 wide and 36 high.
        auto sliders = area.removeFromTop (110);
        knobCaption = sliders.removeFromTop (18);
        knob = sliders.removeFromLeft (90).withSizeKeepingCentre (84, 84);
        sliders.removeFromLeft (16);
        linear = sliders.withSizeKeepingCentre (sliders.getWidth(), 36);

        area.removeFromTop (10);
        entriesCaption = area.removeFromTop (18);
        auto entries = area.removeFromTop (48);
        // Entry widths plus gaps total 434, inside the 498 left of the stage.
        normal = entries.removeFromLeft (130);
        entries.removeFromLeft (12);
        error = entries.removeFromLeft (170);
        entries.removeFromLeft (12);
        bare = entries.removeFromLeft (110).withSizeKeepingCentre (110, 30);

        area.removeFromTop (10);
        tooltipCaption = area.removeFromTop (18);
        // At the preferred height of 340 the tooltip area is what remains: 332 minus 214 leaves
        // 118 high.
        tooltip = area;
    }

    juce::Rectangle<int> stage, knobCaption, knob, linear, entriesCaption, normal, error, bare, tooltipCaption, tooltip;
};
} // namespace

InteractionElements::TooltipPreview::TooltipPreview (juce::String text) : tip (std::move (text)) {}

juce::Rectangle<int> InteractionElements::TooltipPreview::naturalSize()
{
    // A 4000 by 4000 parent area keeps the bounds from being clipped, and withZeroOrigin keeps
    // only the size.
    return look.getTooltipBounds (tip, {}, { 0, 0, 4000, 4000 }).withZeroOrigin();
}

void InteractionElements::TooltipPreview::paint (juce::Graphics& g)
{
    look.drawTooltip (g, tip, getWidth(), getHeight());
}

InteractionElements::InteractionElements()
    : tooltip ("WIDTH " + emDash + " stereo width of the wet path; 0" + juce::String::fromUTF8 ("\xe2\x80\x93")
               + "200 %. Mono-compatible at every setting")
{
    plexa::ui::FeelSpec knobFeel;
    knobFeel.defaultValue = 2.4;   // the parameter's default

    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setVelocityBasedMode (false);
    knob.setFeel (knobFeel);
    knobAttachment = std::make_unique<juce::SliderParameterAttachment> (decay, knob);
    // With alt held, a double-click returns the knob to the same default that the feel holds.
    knob.setDoubleClickReturnValue (true, knobFeel.defaultValue, juce::ModifierKeys::altModifier);
    addAndMakeVisible (knob);

    plexa::ui::FeelSpec linearFeel;
    linearFeel.mode = plexa::ui::FeelSpec::Mode::linear;
    // Steps and snapping are in predelay's units, 0 to 500: steps of 10, fine steps of 1, snapping
    // to multiples of 10 within 1.5.
    linearFeel.step = 10.0;
    linearFeel.fineStep = 1.0;
    linearFeel.snapGrid = 10.0;
    linearFeel.snapTolerance = 1.5;
    linear.setSliderStyle (juce::Slider::LinearHorizontal);
    linear.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    linear.setVelocityBasedMode (false);
    linear.setFeel (linearFeel);
    linearAttachment = std::make_unique<juce::SliderParameterAttachment> (predelay, linear);
    addAndMakeVisible (linear);

    normalEntry.setTooltip ("PREDELAY " + emDash + " time before the tail starts");
    // Both entries edit predelay, so they share one tooltip.
    errorEntry.setTooltip (normalEntry.getTooltip());
    bareEntry.setTooltip ("DECAY " + emDash + " length of the tail");

    for (auto* entry : { &normalEntry, &errorEntry })
    {
        entry->setValueTextFunctions (millisecondsText, millisecondsValue);
        addAndMakeVisible (*entry);
    }

    // The unframed entry shows decay in seconds with two decimals, so 2.4 reads "2.40 s".
    bareEntry.setValueTextFunctions ([] (float seconds) { return juce::String (seconds, 2) + " s"; },
                                     [] (const juce::String& text) { return plexa::ui::parseNumberWithSuffix (text, "s"); });
    bareEntry.setShowLabel (false);
    bareEntry.setFramed (false);
    bareEntry.setValueJustification (juce::Justification::centred);
    addAndMakeVisible (bareEntry);
    addAndMakeVisible (tooltip);

    addAndMakeVisible (sheetStage);
    fillShortcuts (shortcuts);

    // Setting the size runs resized, which also lays out the stage and shows the sheet.
    setSize (1052, preferredHeight);

    // A rejected value, as it stays in the field until corrected or cancelled.
    errorEntry.beginEdit();
    // The false passed to setText means no text-change message is sent for this edit.
    errorEntry.getTextEditor().setText ("12 parsecs", false);
    errorEntry.commitEdit();
}

InteractionElements::~InteractionElements()
{
    // The attachments listen to the sliders, so they go first.
    knobAttachment.reset();
    linearAttachment.reset();
}

void InteractionElements::paint (juce::Graphics& g)
{
    // Rebuilt from the current bounds on every paint, exactly as resized does, so captions match
    // the children.
    const Layout layout (getLocalBounds());
    caption (g, "Feel slider (rotary and linear, bound to a parameter)", layout.knobCaption);
    caption (g, "Value entry: value, rejected value, unframed", layout.entriesCaption);
    caption (g, "Tooltip", layout.tooltipCaption);
}

void InteractionElements::resized()
{
    const Layout layout (getLocalBounds());
    knob.setBounds (layout.knob);
    linear.setBounds (layout.linear);
    normalEntry.setBounds (layout.normal);
    errorEntry.setBounds (layout.error);
    bareEntry.setBounds (layout.bare);

    // The tooltip keeps its natural size but is clipped to its area; the 4-pixel drop from the top
    // is also taken off the allowed height.
    const auto tip = tooltip.naturalSize();
    tooltip.setBounds (layout.tooltip.getX(), layout.tooltip.getY() + 4,
                       juce::jmin (tip.getWidth(), layout.tooltip.getWidth()),
                       juce::jmin (tip.getHeight(), layout.tooltip.getHeight() - 4));

    sheetStage.setBounds (layout.stage);
    // Runs on every resize, after the stage has its new bounds.
    plexa::ui::ShortcutSheet::show (sheetStage, sheet, shortcuts);
}

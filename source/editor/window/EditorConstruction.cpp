/*
 * Builds the editor's controls in groups: the header, the display and meters, the bar panel, the
 * two knob strips, the footer buttons, the preset box and, when KALDER_UPDATE_CHECK is set, the
 * update notice and note. Each control is made, bound to its parameter through an attachment or a
 * parameter reference, joined to the interactions coordinator and made a child of the editor or of
 * the bar panel. The lock, options and preset handlers capture a SafePointer and call
 * endInteractions() before acting; a refused preset pick puts the box back to the recorded preset.
 * Preset item ids map to programs by id minus one.
 */
#include "editor/window/PluginEditor.h"

#include "editor/controls/ControlTexts.h"
#include "editor/controls/KnobDefinitions.h"
#include "FactoryPresets.h"
#include "Parameters.h"
#include "PluginProcessor.h"

// Building the controls: each made, bound to its parameter, joined to the coordinator and added.

namespace
{
using nimb::ui::text::Tip;
namespace text = nimb::ui::text;

// User preset items are numbered from here, apart from Default (1) and the factory presets (2
// onwards), as long as the factory bank stays under 9998 entries.
constexpr int firstUserPresetItemId = 10000;
} // namespace

std::unique_ptr<nimb::ui::TabTipSelector> NimbReverbAudioProcessorEditor::makeSelector (
    const juce::String& parameterId, const juce::StringArray& labels, const juce::StringArray& tips,
    const juce::String& name, const juce::String& tooltip)
{
    // The selector holds the parameter object itself, so parameterId must name a parameter in the
    // processor's tree.
    auto selector = std::make_unique<nimb::ui::TabTipSelector> (*processor.getParameterTree().getParameter (parameterId), labels, tips);
    selector->setName (name);
    selector->setTooltip (tooltip);
    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    selector->joinCoordinator (&interactions);
    return selector;
}

void NimbReverbAudioProcessorEditor::createHeader()
{
    // SPACE shows the theme's short names, while each tab's tip comes from the control texts.
    spaceSelector = makeSelector (nimb::param::space, nimb::theme::spaceShort, text::spaceTips(), "SPACE", text::tooltip (Tip::spaceSelector));
    addAndMakeVisible (*spaceSelector);

    // The five header buttons share the coordinator and are shown here; their tooltips and
    // handlers are set one by one below.
    for (auto* button : { &slotAButton, &slotBButton, &copyButton, &freezeButton, &bypassButton })
    {
        button->joinCoordinator (&interactions);
        addAndMakeVisible (*button);
    }

    slotAButton.setTooltip (text::tooltip (Tip::slotA));
    slotBButton.setTooltip (text::tooltip (Tip::slotB));
    copyButton.setTooltip (text::tooltip (Tip::copy));
    freezeButton.setTooltip (text::tooltip (Tip::freeze));
    bypassButton.setTooltip (text::tooltip (Tip::bypass));

    // A and B light from the processor's slot on each tick; a click only asks for the switch.
    slotAButton.onClick = coordinated ([] (auto& editor) { editor.processor.setActiveSlot (false); });
    slotBButton.onClick = coordinated ([] (auto& editor) { editor.processor.setActiveSlot (true); });
    copyButton.onClick = coordinated ([] (auto& editor) { editor.processor.copyToOtherSlot(); });

    // Clicking flips the toggle state itself, which the attachments below carry into the freeze
    // and bypass parameters.
    freezeButton.setClickingTogglesState (true);
    bypassButton.setClickingTogglesState (true);
    auto& tree = processor.getParameterTree();
    // The attachments keep button and parameter in step both ways and must live no longer than the
    // buttons, so they are held as members.
    freezeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, nimb::param::freeze, freezeButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, nimb::param::bypass, bypassButton);
}

void NimbReverbAudioProcessorEditor::createDisplayAndMeters()
{
    display = std::make_unique<nimb::ui::LightField> (processor);
    // The contour inside the display joins the same coordinator as the knobs and buttons.
    display->getContour().joinCoordinator (&interactions);
    addAndMakeVisible (*display);
    addAndMakeVisible (inMeter);
    addAndMakeVisible (outMeter);
}

std::unique_ptr<nimb::ui::ExactKnob> NimbReverbAudioProcessorEditor::makeKnob (const nimb::ui::KnobDefinition& definition,
                                                                               juce::Component& parent, bool compact)
{
    auto knob = std::make_unique<Knob> (processor.getParameterTree(), definition.parameterId, definition.label, compact,
                                        definition.feel.defaultValue, definition.feel);
    knob->configureValue (definition.unit, text::tooltip (definition.tip));
    knob->joinCoordinator (&interactions);
    parent.addAndMakeVisible (*knob);
    return knob;
}

void NimbReverbAudioProcessorEditor::createBarPanel()
{
    // The readout is painted over the panel's children at paint time from readoutRect and
    // layout.scale, so both must be current before the panel repaints.
    barPanel.paintOverlay = [this] (juce::Graphics& g) { readout.paint (g, readoutRect, layout.scale); };
    addAndMakeVisible (barPanel);

    const auto& hero = nimb::ui::heroKnobDefinitions();

    // The hero definitions must hold at least as many entries as heroKnobs, which fixes the loop's
    // count.
    for (size_t i = 0; i < heroKnobs.size(); ++i)
        heroKnobs[i] = makeKnob (hero[i], barPanel, false);

    // Items are numbered from 1 because a ComboBox keeps id 0 for no selection.
    syncBox.addItemList (nimb::param::syncNames, 1);
    syncBox.setTooltip (text::tooltip (Tip::sync));
    syncBox.setTitle ("SYNC");
    syncBox.joinCoordinator (&interactions);
    syncAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*processor.getParameterTree().getParameter (nimb::param::predelaySync), syncBox);
    barPanel.addAndMakeVisible (syncBox);

    card = std::make_unique<nimb::ui::SpaceCard> (processor.getParameterTree());
    card->joinCoordinatorWithControls (&interactions);
    barPanel.addAndMakeVisible (*card);

    // Tab reads the panel as the eye does: its left half (sync, then the hero knobs), then the card on
    // the right, whose top lies higher than the knobs.
    int order = 0;
    // Orders run 1 for sync, then 2 to n+1 for n hero knobs, then n+2 for the card.
    syncBox.setExplicitFocusOrder (++order);
    for (auto& knob : heroKnobs)
        knob->setExplicitFocusOrder (++order);
    card->setExplicitFocusOrder (++order);
}

void NimbReverbAudioProcessorEditor::createStrips()
{
    const auto& upper = nimb::ui::upperStripKnobDefinitions();

    // Strip knobs are compact and children of the editor itself, not of the bar panel.
    for (size_t i = 0; i < upperKnobs.size(); ++i)
        upperKnobs[i] = makeKnob (upper[i], *this, true);

    eraSelector = makeSelector (nimb::param::era, text::eraLabels, text::eraTips(), "ERA", text::tooltip (Tip::eraSelector));
    addAndMakeVisible (*eraSelector);

    const auto& bottom = nimb::ui::bottomStripKnobDefinitions();

    for (size_t i = 0; i < bottomKnobs.size(); ++i)
        bottomKnobs[i] = makeKnob (bottom[i], *this, true);
}

void NimbReverbAudioProcessorEditor::createFooterButtons()
{
    // The handlers may run after the editor is gone; the SafePointer turns to null then and they
    // do nothing.
    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);

    lockButton.setClickingTogglesState (true);
    // The lock starts from the processor's state without firing onClick, which would write it
    // back.
    lockButton.setToggleState (processor.isMixLocked(), juce::dontSendNotification);
    lockButton.setTooltip (text::tooltip (Tip::lock));
    lockButton.joinCoordinator (&interactions);
    // The click has already flipped the toggle; if endInteractions() refuses, nothing is written
    // and followProcessorState puts the button back on the next tick.
    lockButton.onClick = [self]
    {
        if (self != nullptr && self->endInteractions())
            self->processor.setMixLock (self->lockButton.getToggleState());
    };

    optionsButton.setTooltip (text::tooltip (Tip::options));
    optionsButton.setTitle ("Options");
    optionsButton.joinCoordinator (&interactions);
    optionsButton.onClick = [self] { if (self != nullptr) self->showOptionsMenu(); };

    addAndMakeVisible (lockButton);
    addAndMakeVisible (optionsButton);
}

void NimbReverbAudioProcessorEditor::createPresetBox()
{
    // Default is id 1 and factory preset i is id i + 2, so pickPreset's id - 1 gives program 0 for
    // Default and i + 1 for factory preset i.
    presetBox.addItem ("Default", 1);
    const char* bank = nullptr;

    for (size_t i = 0; i < nimb::presets::factory.size(); ++i)
    {
        const auto& preset = nimb::presets::factory[i];

        // A heading is added whenever the bank differs from the previous preset's, so one bank's
        // presets must lie together: banks Hall, Hall, Room, Hall give four headings, not two.
        if (bank == nullptr || juce::String (bank) != preset.bank)
            presetBox.addSectionHeading (preset.bank);

        bank = preset.bank;
        presetBox.addItem (preset.name, (int) i + 2);
    }

    // Default is selected without calling onChange; showRecordedPreset below then shows whatever
    // the processor has recorded, which differs when the editor reopens on an edited session.
    presetBox.setSelectedId (1, juce::dontSendNotification);
    presetBox.setTooltip (text::tooltip (Tip::presetBox));
    presetBox.setTitle ("PRESET");
    presetBox.setUserMenu (&userPresets, firstUserPresetItemId);

    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    presetBox.joinCoordinator (&interactions);
    presetBox.onChange = [self] { if (self != nullptr) self->pickPreset(); };
    addAndMakeVisible (presetBox);

    showRecordedPreset();
}

void NimbReverbAudioProcessorEditor::createUpdateNotice()
{
   #if KALDER_UPDATE_CHECK
    // The checker is configured before the pill and the note that read from it are made.
    updateChecker->get().configure ("Nrv1", JucePlugin_VersionString);
    updateNotice = std::make_unique<nimb::ui::UpdateNoticePill> (updateChecker->get());
    updateNotice->accent = [this] { return light.key(); };
    // Added hidden; refresh() is called once it is in place.
    addChildComponent (*updateNotice);
    updateNotice->refresh();

    updateCheckNote = std::make_unique<nimb::ui::UpdateCheckNote> (updateChecker->get());
    updateCheckNote->accent = [this] { return light.key(); };
    addChildComponent (*updateCheckNote);
   #endif
}

// The box's change handler: a program picked in the box, or picked again to get it back after an edit.
void NimbReverbAudioProcessorEditor::pickPreset()
{
    const auto id = presetBox.getSelectedId();

    // Id 0 means nothing is selected, so there is no program to choose.
    if (id <= 0)
        return;

    if (! endInteractions())
    {
        showRecordedPreset(); // the refused pick leaves the shown preset as it was
        return;
    }

    // Id 1 (Default) becomes program 0, id 2 (the first factory preset) program 1.
    processor.chooseProgram (id - 1);
    showRecordedPreset();
}

void NimbReverbAudioProcessorEditor::showRecordedPreset() { shownPreset.show(); }

// A program change from the host, a restored session, a slot switch or an edit shows within one tick.
void NimbReverbAudioProcessorEditor::followPresetState() { shownPreset.follow(); }

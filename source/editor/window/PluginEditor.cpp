#include "editor/window/PluginEditor.h"

#include "editor/controls/ControlTexts.h"
#include "editor/window/EditorShortcuts.h"
#include "editor/window/KalderLogo.h"
#include "editor/controls/KnobDefinitions.h"
#include "editor/window/MeterBallistics.h"
#include "Parameters.h"
#include "FactoryPresets.h"
#include "PluginProcessor.h"
#include "editor/window/SpaceLights.h"
#include "editor/controls/SpaceRelabelling.h"
#include "glass/BrandFont.h"
#include "glass/Palette.h"
#include "ui/PointerWindowOrder.h"

#include <cmath>

namespace
{
using nimb::ui::text::Tip;
namespace text = nimb::ui::text;

constexpr float selectorSlideRate = 0.32f; // share of the way per nominal frame
constexpr float selectorSettledDistance = 0.002f;
constexpr float displayFadeThreshold = 0.002f;
constexpr double reducedFrameInterval = 0.03;
constexpr double fullFrameInterval = 0.0125;

int rawIndex (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return (int) tree.getRawParameterValue (id)->load();
}

constexpr int firstUserPresetItemId = 10000;

// The user preset the window shows lives in the processor with the rest of what each slot shows, so a reopened
// window and a restored session show it again; the host hears of each change, as the session changed with it.
kalder::presets::UserPresetMenu::ShownRecord recordedUserPreset (NimbReverbAudioProcessor& processor)
{
    auto& recorded = processor.getRecordedPreset();
    return { [&recorded] { return recorded.get().userPreset; },
             [&processor, &recorded] (const juce::String& name)
             {
                 recorded.showUserPreset (name);
                 processor.announceStateChange();
             },
             [&processor, &recorded] (const juce::String& from, const juce::String& to)
             {
                 if (recorded.renameUserPreset (from, to))
                     processor.announceStateChange();
             },
             [&processor, &recorded] (const juce::String& name)
             {
                 if (recorded.forgetUserPreset (name))
                     processor.announceStateChange();
             } };
}
} // namespace

//==============================================================================
NimbReverbAudioProcessorEditor::NimbReverbAudioProcessorEditor (NimbReverbAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      userPresets (p.makeUserPresetAdapter(), *this, recordedUserPreset (p)),
      optionsButton (juce::String::fromUTF8 ("\xe2\x8b\xaf")),
      predelaySyncMessage (text::dormantMessage (text::Dormant::predelaySync)),
      attackDormantMessage (text::dormantMessage (text::Dormant::attack)),
      releaseDormantMessage (text::dormantMessage (text::Dormant::release)),
      vblank (this, [this] { onDisplayFrame(); })
{
    setLookAndFeel (&look);
    tooltipHost = std::make_unique<plexa::ui::TooltipHost> (*this, 700);

    createHeader();
    createPresetBox();
    createDisplayAndMeters();
    createUpdateNotice();
    createBarPanel();
    createStrips();
    createFooterButtons();
    buildShortcuts();

    if (settings.getBool (plexa::ui::TooltipHost::reduceVisualEffectsKey, false))
        setReducedEffects (true);

    applyLight (rawIndex (processor.getParameterTree(), nimb::param::space));
    setWantsKeyboardFocus (true);
    setTitle ("Kalder Nimb Reverb");
    setDescription ("Algorithmic reverb: eight spaces and the NIMB regeneration engine");

    setResizable (true, true);
    setConstrainer (&sizeConstrainer);
    setSize (nimb::ui::designWidth, nimb::ui::designHeight);

    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    watchdog.frameRateHz = 30;
    watchdog.isActive = [self] { return self != nullptr && self->isShowing(); };
    watchdog.onFrame = [self] (float)
    {
        if (self != nullptr && self->isShowing())
            self->advanceFrame (juce::Time::getMillisecondCounterHiRes());
    };
    watchdog.startTimerHz (watchdog.frameRateHz);

    applyWakeVisuals();
    waking = wake.isActive();
}

NimbReverbAudioProcessorEditor::~NimbReverbAudioProcessorEditor()
{
    endInteractions();
    watchdog.stopTimer();
    // Popups are windows of their own: left open, they would outlive the look that draws them.
    look.closePopupMenus();
    setLookAndFeel (nullptr);
}

//==============================================================================
// Construction.

template <typename Action>
auto NimbReverbAudioProcessorEditor::coordinated (Action action)
{
    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    return [self, action]
    {
        if (self != nullptr && self->endInteractions())
            action (*self);
    };
}

std::unique_ptr<nimb::ui::TabTipSelector> NimbReverbAudioProcessorEditor::makeSelector (
    const juce::String& parameterId, const juce::StringArray& labels, const juce::StringArray& tips,
    const juce::String& name, const juce::String& tooltip)
{
    auto selector = std::make_unique<nimb::ui::TabTipSelector> (*processor.getParameterTree().getParameter (parameterId), labels, tips);
    selector->setName (name);
    selector->setTooltip (tooltip);
    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    selector->joinCoordinator (&interactions);
    return selector;
}

void NimbReverbAudioProcessorEditor::createHeader()
{
    spaceSelector = makeSelector (nimb::param::space, nimb::theme::spaceShort, text::spaceTips(), "SPACE", text::tooltip (Tip::spaceSelector));
    addAndMakeVisible (*spaceSelector);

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

    freezeButton.setClickingTogglesState (true);
    bypassButton.setClickingTogglesState (true);
    auto& tree = processor.getParameterTree();
    freezeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, nimb::param::freeze, freezeButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, nimb::param::bypass, bypassButton);
}

void NimbReverbAudioProcessorEditor::createDisplayAndMeters()
{
    display = std::make_unique<nimb::ui::LightField> (processor);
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
    barPanel.paintOverlay = [this] (juce::Graphics& g) { readout.paint (g, readoutRect, layout.scale); };
    addAndMakeVisible (barPanel);

    const auto& hero = nimb::ui::heroKnobDefinitions();

    for (size_t i = 0; i < heroKnobs.size(); ++i)
        heroKnobs[i] = makeKnob (hero[i], barPanel, false);

    syncBox.addItemList (nimb::param::syncNames, 1);
    syncBox.setTooltip (text::tooltip (Tip::sync));
    syncBox.setTitle ("SYNC");
    syncBox.joinCoordinator (&interactions);
    syncAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*processor.getParameterTree().getParameter (nimb::param::predelaySync), syncBox);
    barPanel.addAndMakeVisible (syncBox);

    card = std::make_unique<nimb::ui::SpaceCard> (processor.getParameterTree());
    card->joinCoordinatorWithControls (&interactions);
    barPanel.addAndMakeVisible (*card);
}

void NimbReverbAudioProcessorEditor::createStrips()
{
    const auto& upper = nimb::ui::upperStripKnobDefinitions();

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
    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);

    lockButton.setClickingTogglesState (true);
    lockButton.setToggleState (processor.isMixLocked(), juce::dontSendNotification);
    lockButton.setTooltip (text::tooltip (Tip::lock));
    lockButton.joinCoordinator (&interactions);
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
    presetBox.addItem ("Default", 1);
    const char* bank = nullptr;

    for (size_t i = 0; i < nimb::presets::factory.size(); ++i)
    {
        const auto& preset = nimb::presets::factory[i];

        if (bank == nullptr || juce::String (bank) != preset.bank)
            presetBox.addSectionHeading (preset.bank);

        bank = preset.bank;
        presetBox.addItem (preset.name, (int) i + 2);
    }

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
    updateChecker->get().configure ("Nrv1", JucePlugin_VersionString);
    updateNotice = std::make_unique<nimb::ui::UpdateNoticePill> (updateChecker->get());
    updateNotice->accent = [this] { return light.key(); };
    addChildComponent (*updateNotice);
    updateNotice->refresh();
}

// The box's change handler: a program picked in the box, or picked again to get it back after an edit.
void NimbReverbAudioProcessorEditor::pickPreset()
{
    const auto id = presetBox.getSelectedId();

    if (id <= 0)
        return;

    if (! endInteractions())
    {
        showRecordedPreset(); // the refused pick leaves the shown preset as it was
        return;
    }

    processor.chooseProgram (id - 1);
    showRecordedPreset();
}

void NimbReverbAudioProcessorEditor::showRecordedPreset() { shownPreset.show(); }

// A program change from the host, a restored session, a slot switch or an edit shows within one tick.
void NimbReverbAudioProcessorEditor::followPresetState() { shownPreset.follow(); }

nimb::ui::ExactKnob& NimbReverbAudioProcessorEditor::getStripKnob (int index) noexcept
{
    return index < (int) upperKnobs.size() ? *upperKnobs[(size_t) index] : *bottomKnobs[(size_t) index - upperKnobs.size()];
}

//==============================================================================
// Coordination.

bool NimbReverbAudioProcessorEditor::endInteractions()
{
    return interactions.endAllBut (nullptr);
}

//==============================================================================
// Light.

void NimbReverbAudioProcessorEditor::applyLight (int space)
{
    const auto change = light.apply (space);
    relightAtmosphere (change);

    if (card != nullptr)
    {
        card->setSpace (space);
        nimb::ui::relabelHeroKnobs (space, *heroKnobs[1], *heroKnobs[2], *heroKnobs[3]);
    }

    pushLight();
}

void NimbReverbAudioProcessorEditor::pushLight()
{
    const auto key = light.key();
    const auto tint = light.tint();
    const auto glow = light.glow();

    look.setAccent (key, tint);

    for (auto* selector : { spaceSelector.get(), eraSelector.get() })
        if (selector != nullptr)
        {
            selector->setLights (key, tint);
            selector->repaint();
        }

    if (card != nullptr)
        card->setLights (key, tint);

    for (auto& knob : heroKnobs) if (knob != nullptr) knob->setAccent (key);
    for (auto& knob : upperKnobs) if (knob != nullptr) knob->setAccent (key);
    for (auto& knob : bottomKnobs) if (knob != nullptr) knob->setAccent (key);

    if (display != nullptr)
        display->setLight (key, tint, glow, light.isNimbLightShown());

    const auto meterTint = plexa::glass::FlatMeter::tintToward (plexa::glass::meterHi,
                                                                light.isNimbLightShown() ? plexa::glass::meterHi : key);
    for (auto* meter : { &inMeter, &outMeter })
    {
        meter->tint = meterTint;
        meter->repaint();
    }

    repaint();
}

nimb::ui::AtmosphereScene NimbReverbAudioProcessorEditor::atmosphereScene (float pixelScale) const
{
    nimb::ui::AtmosphereScene scene;
    scene.width = getWidth();
    scene.height = getHeight();
    scene.pixelScale = pixelScale;
    scene.uiScale = layout.scale;
    scene.fieldRect = layout.field;
    scene.meterRect = layout.meter;
    scene.bodyRect = layout.body;

    if (display != nullptr)
        scene.plotRect = display->getPlotBounds().translated ((float) display->getX(), (float) display->getY());

    return scene;
}

void NimbReverbAudioProcessorEditor::relightAtmosphere (const nimb::ui::EditorLight::Change& change)
{
    const auto& target = nimb::theme::spaceLight (light.getLastSpace());
    const nimb::ui::AtmosphereLight to { target.key, light.isNimbLight() ? target.glow : target.key, light.isNimbLight() };

    if (change.first)
        atmosphere.setFirstLight (to);
    else
        atmosphere.relight ({ change.fromKey, change.fromGlow, change.fromNimb }, to);
}

//==============================================================================
// The tick.

void NimbReverbAudioProcessorEditor::onDisplayFrame()
{
    const auto now = plexa::ui::FrameWatchdog::nowSeconds();
    watchdog.lastVBlankSec = now;

    if (lastFrameTime >= 0.0 && now - lastFrameTime < minFrameInterval)
        return;

    lastFrameTime = now;

    if (isShowing())
        advanceFrame (now * 1000.0);
}

void NimbReverbAudioProcessorEditor::advanceFrame (double nowMs)
{
    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    const auto dt = (float) (lastTickMs > 0.0 ? juce::jlimit (0.0, 100.0, nowMs - lastTickMs) : 16.7);
    lastTickMs = nowMs;

    // Another instance's window may lie under this one; the pointer's input belongs to the one on top.
    plexa::ui::bringToFrontUnderPointer (*this);

    if (const auto space = rawIndex (processor.getParameterTree(), nimb::param::space); space != light.getLastSpace())
    {
        applyLight (space);

        if (self == nullptr)
            return;
    }

    if (wake.isActive())
    {
        wake.advance (dt);
        applyWakeVisuals();
        waking = wake.isActive();
        repaint();
    }
    else if (waking)
    {
        applyWakeVisuals();
        waking = false;
        repaint();
    }

    if (atmosphere.advance (dt))
        repaint(); // a resize has rested: its background can be rendered

    if (light.advance (dt))
    {
        pushLight();
    }

    updatePredelayReadout();
    followProcessorState();
    followPresetState();

    if (self == nullptr)
        return;

    display->frameTick (dt);

    if (self == nullptr)
        return;

    advanceSelectors (dt);
    advanceMeters (dt);
}

void NimbReverbAudioProcessorEditor::updatePredelayReadout()
{
    auto& tree = processor.getParameterTree();
    const auto next = nimb::ui::PredelayReadout::from (rawIndex (tree, nimb::param::predelaySync), processor.getHostBpm(),
                                                       tree.getRawParameterValue (nimb::param::predelay)->load());

    if (next.differsFrom (readout))
    {
        readout = next;
        barPanel.repaint (readoutRect);
    }
}

void NimbReverbAudioProcessorEditor::followProcessorState()
{
    auto& tree = processor.getParameterTree();
    heroKnobs[0]->setDormant (readout.syncActive, predelaySyncMessage);

    const auto duckOff = tree.getRawParameterValue (nimb::param::duckAmount)->load() <= 0.0f;
    upperKnobs[1]->setDormant (duckOff, attackDormantMessage);
    upperKnobs[2]->setDormant (duckOff, releaseDormantMessage);

    // The pair lights the processor's slot; out of date only after a switch from elsewhere.
    const auto usingB = processor.isUsingB();

    if (slotAButton.getToggleState() == usingB)
    {
        slotAButton.setToggleState (! usingB, juce::dontSendNotification);
        slotBButton.setToggleState (usingB, juce::dontSendNotification);
    }

    if (lockButton.getToggleState() != processor.isMixLocked())
        lockButton.setToggleState (processor.isMixLocked(), juce::dontSendNotification);
}

void NimbReverbAudioProcessorEditor::advanceSelectors (float dtMs)
{
    for (auto* selector : { static_cast<nimb::ui::CoordinatedSelector*> (spaceSelector.get()),
                            static_cast<nimb::ui::CoordinatedSelector*> (eraSelector.get()),
                            &card->getIntervalSelector() })
    {
        const auto target = (float) selector->getSelectedIndex();

        if (std::abs (target - selector->highlightPos) > selectorSettledDistance)
        {
            selector->highlightPos += (target - selector->highlightPos) * nimb::ui::approachOver (selectorSlideRate, dtMs);
            selector->repaint();
        }
    }
}

void NimbReverbAudioProcessorEditor::advanceMeters (float dtMs)
{
    using nimb::dsp::Meters;
    auto& meters = processor.getMeters();

    // The peaks hold the highest level since they were last taken; a second editor only looks, or
    // the two would each miss the transients the other took.
    const auto reads = processor.consumesPublishedValues (*this);
    const auto peakOf = [reads] (nimb::dsp::PeakSinceRead& peak) { return reads ? peak.take() : peak.look(); };

    if (nimb::ui::advanceMeter (inMeter, peakOf (meters.inPeakDb), Meters::read (meters.inRmsDb), dtMs))
        inMeter.repaint();

    if (nimb::ui::advanceMeter (outMeter, peakOf (meters.outPeakDb), Meters::read (meters.outRmsDb), dtMs))
        outMeter.repaint();
}

NimbReverbAudioProcessorEditor::WakeGroup NimbReverbAudioProcessorEditor::wakeGroup (int stage)
{
    switch (stage)
    {
        case 0: return { spaceSelector.get(), &presetBox, &slotAButton, &slotBButton, &copyButton, &freezeButton, &bypassButton };
        case 1: return { &inMeter, &outMeter, updateNotice.get() };
        case 2: return { &barPanel };
        case 3: return { upperKnobs[0].get(), upperKnobs[1].get(), upperKnobs[2].get(), upperKnobs[3].get(),
                         upperKnobs[4].get(), upperKnobs[5].get(), upperKnobs[6].get() };
        default: return { eraSelector.get(), bottomKnobs[0].get(), bottomKnobs[1].get(), bottomKnobs[2].get(),
                          &lockButton, &optionsButton };
    }
}

void NimbReverbAudioProcessorEditor::applyWakeVisuals()
{
    for (int stage = 0; stage < nimb::ui::WakeAnimation::stages; ++stage)
    {
        const auto progress = wake.stage (stage);

        for (auto* component : wakeGroup (stage))
        {
            if (component == nullptr)
                continue;

            if (component->getAlpha() != progress.alpha)
                component->setAlpha (progress.alpha);

            if (stage != 1)
                component->setTransform (progress.offset > 0.01f ? juce::AffineTransform::translation (0.0f, progress.offset)
                                                                  : juce::AffineTransform());
        }
    }

    // The display fades with the meters' stage, its light with the background.
    const auto frameAlpha = wake.stage (1).alpha;
    const auto fieldAlpha = wake.backgroundAlpha() * frameAlpha;

    if (std::abs (fieldAlpha - displayFieldAlpha) > displayFadeThreshold || std::abs (frameAlpha - displayFrameAlpha) > displayFadeThreshold)
    {
        displayFieldAlpha = fieldAlpha;
        displayFrameAlpha = frameAlpha;
        display->setFade (fieldAlpha, frameAlpha);
    }
}

//==============================================================================
// Layout and painting.

void NimbReverbAudioProcessorEditor::resized()
{
    // A resize asked for while interactions are ending (a host answering a gesture's end) is laid
    // out all the same: it comes only once, and the window already has its new size.
    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    endInteractions();
    if (self == nullptr)
        return;

    layout = nimb::ui::EditorLayout::forSize (getWidth(), getHeight());
    const auto s = layout.scale;

    spaceSelector->setBounds (layout.spaceSelector);
    presetBox.setBounds (layout.presetBox);
    slotAButton.setBounds (layout.slotA);
    slotBButton.setBounds (layout.slotB);
    copyButton.setBounds (layout.copy);
    freezeButton.setBounds (layout.freeze);
    bypassButton.setBounds (layout.bypass);

    // The reserves first: the display lays itself out from them when its bounds change.
    display->setUiScale (juce::jmax (s, 0.05f));
    display->setMeterReserve (layout.displayMeterReserve);
    display->setBottomReserve (layout.displayBottomReserve);
    display->setBounds (layout.body);
    updateNotice->placeIn (display->getPlotBounds() + display->getPosition().toFloat(), s);
    inMeter.setBounds (layout.inMeter);
    outMeter.setBounds (layout.outMeter);

    barPanel.setBounds (layout.barPanel);
    const auto bar = nimb::ui::BarPanel::layoutFor (barPanel.getLocalBounds(), s);
    readoutRect = bar.readout;
    card->setUiScale (s);
    card->setBounds (bar.card);
    syncBox.setBounds (bar.syncBox);

    for (size_t i = 0; i < heroKnobs.size(); ++i)
    {
        heroKnobs[i]->setUiScale (s);
        heroKnobs[i]->setBounds (bar.heroKnobs[i]);
    }

    for (size_t i = 0; i < upperKnobs.size(); ++i)
    {
        upperKnobs[i]->setUiScale (s);
        upperKnobs[i]->setBounds (layout.upperStrip[i]);
    }

    eraSelector->setBounds (layout.eraSelector);
    const std::array<juce::Rectangle<int>, 3> bottomAreas { layout.width, layout.mix, layout.output };

    for (size_t i = 0; i < bottomKnobs.size(); ++i)
    {
        bottomKnobs[i]->setUiScale (s);
        bottomKnobs[i]->setBounds (bottomAreas[i]);
    }

    lockButton.setBounds (layout.lock);
    optionsButton.setBounds (layout.options);

    atmosphere.invalidate();
    repaint();
}

void NimbReverbAudioProcessorEditor::paint (juce::Graphics& g)
{
    ++paintCount;
    const auto ps = juce::jlimit (1.0f, 3.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    atmosphere.prepare (atmosphereScene (ps));

    g.fillAll (plexa::glass::field);
    g.setColour (plexa::glass::glassBg);
    g.fillRect (layout.body);

    atmosphere.composite (g, wake.backgroundAlpha());

    for (const auto y : { layout.header.getBottom(), layout.strip1.getY(), layout.strip2.getY() })
    {
        g.setColour (plexa::glass::line.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (0, y, getWidth(), 1);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0e));
        g.fillRect (0, y + 1, getWidth(), 1);
    }

    paintTitle (g, wake.stage (0).alpha);

    const auto& strip = layout.strip1;
    const auto dividerX = strip.getX() + (3 * strip.getWidth()) / 7;

    if (strip.getBottom() - 10 > strip.getY() + 10)
    {
        g.setColour (plexa::glass::lineSoft);
        g.fillRect (dividerX, strip.getY() + 10, 1, strip.getHeight() - 20);
    }

    paintFooterLogo (g, wake.stage (4).alpha);
}

void NimbReverbAudioProcessorEditor::paintTitle (juce::Graphics& g, float alpha)
{
    const auto s = layout.scale;
    const auto& header = layout.header;
    const juce::Rectangle<float> area ((float) header.getX() + 14.0f * s, (float) header.getY() + 8.0f * s,
                                       224.0f * s, juce::jmax (0.0f, (float) header.getHeight() - 16.0f * s));
    auto textLeft = area.getX();
    const auto& logo = kalder::logo();

    if (logo.isValid() && alpha > 0.001f)
    {
        const auto height = juce::jmin (area.getHeight(), 22.0f * s);
        const auto width = height * (float) logo.getWidth() / (float) juce::jmax (1, logo.getHeight());
        const juce::Rectangle<float> target (area.getX(), area.getCentreY() - height / 2.0f, width, height);
        g.setOpacity (0.9f * alpha);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logo, target, juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
        textLeft = target.getRight() + 10.0f * s;
    }

    const auto boxRight = area.getX() + 224.0f * s - 6.0f;
    g.setColour (plexa::glass::textDim.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
    g.setFont (plexa::brandFont (10.0f * s, true).withExtraKerningFactor (0.28f));
    g.drawText ("NIMB REVERB", juce::Rectangle<float> (textLeft, area.getY(), juce::jmax (0.0f, boxRight - textLeft), area.getHeight()),
                juce::Justification::centredLeft, true);
}

void NimbReverbAudioProcessorEditor::paintFooterLogo (juce::Graphics& g, float alpha)
{
    const auto& logo = kalder::logo();

    if (! logo.isValid() || alpha <= 0.001f)
        return;

    auto slot = layout.logoSlot;
    slot.removeFromLeft (juce::jmin (slot.getWidth(), juce::roundToInt (6.0f * layout.scale)));

    if (slot.isEmpty())
        return;

    g.setOpacity (0.9f * alpha);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (logo, slot.toFloat(), juce::RectanglePlacement::xRight | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize);
    g.setOpacity (1.0f);
}

//==============================================================================
// Keys, shortcuts and options.

void NimbReverbAudioProcessorEditor::toggleButtonFromKey (juce::Button& button)
{
    button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
}

void NimbReverbAudioProcessorEditor::buildShortcuts()
{
    nimb::ui::buildEditorShortcuts (
        shortcuts, juce::PluginHostType().isProTools(),
        coordinated ([] (auto& editor) { editor.processor.setActiveSlot (! editor.processor.isUsingB()); }),
        coordinated ([] (auto& editor) { editor.toggleButtonFromKey (editor.freezeButton); }),
        coordinated ([] (auto& editor) { editor.toggleButtonFromKey (editor.bypassButton); }));
}

bool NimbReverbAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    if (shortcutSheet != nullptr && shortcutSheet->isVisible())
    {
        if (key.getKeyCode() != juce::KeyPress::escapeKey)
            return false;

        shortcutSheet->setVisible (false);

        if (auto onClose = shortcutSheet->onClose)
            onClose();

        return true;
    }

    if (key.getTextCharacter() == '?')
    {
        if (endInteractions())
            showShortcutSheet();

        return true;
    }

    return shortcuts.dispatch (key);
}

void NimbReverbAudioProcessorEditor::showShortcutSheet()
{
    plexa::ui::ShortcutSheet::show (*this, shortcutSheet, shortcuts);
}

void NimbReverbAudioProcessorEditor::setReducedEffects (bool reduced)
{
    minFrameInterval = reduced ? reducedFrameInterval : fullFrameInterval;
    display->setReducedEffects (reduced);
}

void NimbReverbAudioProcessorEditor::showOptionsMenu()
{
    if (! endInteractions())
        return;

    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    juce::PopupMenu menu;
    tooltipHost->addOptionsSection (menu, true);
    tooltipHost->addReduceEffectsOption (menu, [self] (bool reduced) { if (self != nullptr) self->setReducedEffects (reduced); });
    tooltipHost->addShortcutsItem (menu, [self]
    {
        if (self != nullptr && self->endInteractions())
            self->showShortcutSheet();
    });
    // Which build this is, where a user looks before reporting a problem.
    menu.addSeparator();
    menu.addItem (juce::PopupMenu::Item (juce::String (JucePlugin_Name) + " " + JucePlugin_VersionString).setEnabled (false));
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton).withMinimumWidth (160));
}

//==============================================================================
// Window life.

void NimbReverbAudioProcessorEditor::visibilityChanged()
{
    if (! isVisible() && ! endInteractions())
        return;

    parentHierarchyChanged();
}

void NimbReverbAudioProcessorEditor::parentHierarchyChanged()
{
    if (rendererApplied)
        return;

    rendererResult = plexa::applyRendererPolicy (*this);
    rendererApplied = getPeer() != nullptr;
}

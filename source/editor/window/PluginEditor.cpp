#include "editor/window/PluginEditor.h"

#include "editor/controls/ControlTexts.h"
#include "editor/window/StandaloneWindowSize.h"
#include "Parameters.h"
#include "PluginProcessor.h"

// The window's life and its coordination. The rest of the editor lives by concern beside this file:
// building the controls (EditorConstruction), the space light (EditorSpaceLight), the per-frame tick
// (EditorFrameTick), layout and painting (EditorLayoutAndPaint), keys and the options menu
// (EditorKeysAndOptions).

namespace
{
namespace text = nimb::ui::text;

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

    applyLight (rawIndex (nimb::param::space));
    setWantsKeyboardFocus (true);
    setTitle ("Kalder Nimb Reverb");
    setDescription ("Algorithmic reverb: eight spaces and the NIMB regeneration engine");

    setResizable (true, true);
    setConstrainer (&sizeConstrainer);
    setSize (nimb::ui::designWidth, nimb::ui::designHeight);

    if (nimb::ui::StandaloneWindowSize::appliesTo (processor))
        if (const auto size = nimb::ui::StandaloneWindowSize::recall (settings))
            setSize (juce::jlimit (minWidth, maxWidth, size->x), juce::jlimit (minHeight, maxHeight, size->y));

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

    if (nimb::ui::StandaloneWindowSize::appliesTo (processor))
        nimb::ui::StandaloneWindowSize::remember (settings, { getWidth(), getHeight() });

    // Popups are windows of their own: left open, they would outlive the look that draws them.
    look.closePopupMenus();
    setLookAndFeel (nullptr);
}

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

int NimbReverbAudioProcessorEditor::rawIndex (const juce::String& parameterId) const
{
    return (int) processor.getParameterTree().getRawParameterValue (parameterId)->load();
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
    firstTab.windowChanged();
    frameLimits.windowChanged();

    if (rendererApplied)
        return;

    rendererResult = plexa::applyRendererPolicy (*this);
    rendererApplied = getPeer() != nullptr;
}

#pragma once

#include "editor/window/AtmosphereLayer.h"
#include "editor/controls/BarPanel.h"
#include "editor/controls/CoordinatedButton.h"
#include "editor/controls/CoordinatedComboT.h"
#include "editor/window/EditorLayout.h"
#include "editor/window/EditorScale.h"
#include "editor/window/EditorSizeConstrainer.h"
#include "editor/window/EditorLight.h"
#include "editor/window/FirstTabStop.h"
#include "editor/controls/ExactKnob.h"
#include "editor/controls/KnobDefinitions.h"
#include "editor/display/LightField.h"
#include "editor/window/NimbLookAndFeel.h"
#include "editor/controls/PredelayReadout.h"
#include "editor/controls/ShownPresetDisplay.h"
#include "editor/controls/SpaceCard.h"
#include "editor/controls/TabTipSelector.h"
#include "editor/window/UpdateCheckNote.h"
#include "editor/window/UpdateNoticePill.h"
#include "editor/window/WakeAnimation.h"

#include "glass/FlatMeter.h"
#include "glass/RendererPolicy.h"
#include "ui/FrameWatchdog.h"
#include "ui/HostFrameLimits.h"
#include "ui/InteractionCoordinator.h"
#include "ui/Settings.h"
#include "ui/ShortcutSet.h"
#include "ui/ShortcutSheet.h"
#include "ui/TooltipHost.h"

#include "presets/ui/PresetComboBox.h"
#include "presets/ui/UserPresetMenu.h"
#include "updates/SharedChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Distribution packages may build without the update check (the NIMB_UPDATE_CHECK build option): nothing of
// it is then made, shown or offered, and no request ever leaves the plug-in.
#ifndef KALDER_UPDATE_CHECK
 #define KALDER_UPDATE_CHECK 1
#endif

#include <array>
#include <memory>

class NimbReverbAudioProcessor;

/** The plug-in window: the header with the space selector, compare slots, FREEZE and BYPASS; the
    decay contour display with the meters; the bar panel with the hero knobs and the space card;
    two strips of knobs. It is lit in the colour of the current space, ticks once per display
    frame, and lets only one interaction be open at a time. */
class NimbReverbAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit NimbReverbAudioProcessorEditor (NimbReverbAudioProcessor&);
    ~NimbReverbAudioProcessorEditor() override;

    /** Ends every open interaction; false when the caller must not go on (asked from inside an
        ending, or ending destroyed the editor). Controls claim theirs through the coordinator. */
    bool endInteractions();

    /** One animation and polling step at `nowMs` (milliseconds on the hi-res counter). The display
        callback runs it while the window shows; tools and tests drive it directly. */
    void advanceFrame (double nowMs);

    void applyLight (int space);
    void pushLight();

    /** Makes the preset box show the preset the processor recorded: a user preset's name or a program. */
    void showRecordedPreset();

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // For the tools and the tests.
    const nimb::ui::EditorLayout& getLayout() const noexcept { return layout; }
    const nimb::ui::WakeAnimation& getWakeAnimation() const noexcept { return wake; }
    const nimb::ui::EditorLight& getLight() const noexcept { return light; }
    nimb::ui::LightField& getDisplay() noexcept { return *display; }
    nimb::ui::SpaceCard& getSpaceCard() noexcept { return *card; }
    nimb::ui::ExactKnob& getHeroKnob (int index) noexcept { return *heroKnobs[(size_t) index]; }
    nimb::ui::ExactKnob& getStripKnob (int index) noexcept;
    juce::Button& getSlotButton (bool b) noexcept { return b ? slotBButton : slotAButton; }
    juce::Button& getFreezeButton() noexcept { return freezeButton; }
    juce::Button& getBypassButton() noexcept { return bypassButton; }
    juce::Button& getOptionsButton() noexcept { return optionsButton; }
    kalder::presets::PresetComboBox& getPresetBox() noexcept { return presetBox; }
    kalder::presets::UserPresetMenu& getUserPresets() noexcept { return userPresets; }
   #if KALDER_UPDATE_CHECK
    nimb::ui::UpdateNoticePill& getUpdateNotice() noexcept { return *updateNotice; }
    nimb::ui::UpdateCheckNote& getUpdateCheckNote() noexcept { return *updateCheckNote; }
   #endif
    plexa::ui::ShortcutSheet* getShortcutSheet() noexcept { return shortcutSheet.get(); }
    const plexa::ui::ShortcutSet& getShortcuts() const noexcept { return shortcuts; }
    double getMinFrameInterval() const noexcept { return minFrameInterval; }
    const nimb::ui::AtmosphereLayer& getAtmosphere() const noexcept { return atmosphere; }
    const nimb::ui::PredelayReadout& getReadout() const noexcept { return readout; }
    /** How many times the window has been painted: any repaint of a control paints through it. */
    int getPaintCount() const noexcept { return paintCount; }

    /** The reduced visual effects switch of the options menu. */
    void setReducedEffects (bool reduced);
    void showShortcutSheet();
    void showOptionsMenu();

    static constexpr int minWidth = 922, minHeight = 620, maxWidth = 1650, maxHeight = 1110;

private:
    using Knob = nimb::ui::ExactKnob;

    void createHeader();
    void createDisplayAndMeters();
    void createBarPanel();
    void createStrips();
    void createFooterButtons();
    std::unique_ptr<Knob> makeKnob (const nimb::ui::KnobDefinition&, juce::Component& parent, bool compact);
    std::unique_ptr<nimb::ui::TabTipSelector> makeSelector (const juce::String& parameterId, const juce::StringArray& labels,
                                                           const juce::StringArray& tips, const juce::String& name,
                                                           const juce::String& tooltip);
    void buildShortcuts();
    void createPresetBox();
    void createUpdateNotice();
    void pickPreset();
    void followPresetState();

    void onDisplayFrame();
    void applyWakeVisuals();
    void advanceSelectors (float dtMs);
    void advanceMeters (float dtMs);
    void followProcessorState();
    void updatePredelayReadout();
    void toggleButtonFromKey (juce::Button&);
    template <typename Action> auto coordinated (Action action);
    int rawIndex (const juce::String& parameterId) const;

    // The components one stage of the opening lifts, padded with nulls: filled without allocating.
    using WakeGroup = std::array<juce::Component*, 7>;
    WakeGroup wakeGroup (int stage);

    // The background atmosphere: rendered on a change of light, size or density, composited per paint.
    nimb::ui::AtmosphereScene atmosphereScene (float pixelScale) const;
    void relightAtmosphere (const nimb::ui::EditorLight::Change&);
    void paintTitle (juce::Graphics&, float alpha);
    void paintFooterLogo (juce::Graphics&, float alpha);

    NimbReverbAudioProcessor& processor;
    nimb::ui::EditorSizeConstrainer sizeConstrainer { minWidth, minHeight, maxWidth, maxHeight };
    nimb::ui::NimbLookAndFeel look;
    // Declared before every control, so that each leaves it on destruction.
    plexa::ui::InteractionCoordinator interactions;
    plexa::RendererPolicyResult rendererResult;
    bool rendererApplied = false;

    std::unique_ptr<plexa::ui::TooltipHost> tooltipHost;
    std::unique_ptr<nimb::ui::TabTipSelector> spaceSelector;
    kalder::presets::UserPresetMenu userPresets;
    nimb::ui::CoordinatedComboT<kalder::presets::PresetComboBox> presetBox;
    nimb::ui::ShownPresetDisplay shownPreset { processor, presetBox };
    nimb::ui::CoordinatedButton slotAButton { "A" }, slotBButton { "B" }, copyButton { "COPY" },
        freezeButton { "FREEZE" }, bypassButton { "BYPASS" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> freezeAttachment, bypassAttachment;

    std::unique_ptr<nimb::ui::LightField> display;
    plexa::glass::FlatMeter inMeter { "IN" }, outMeter { "OUT" };
   #if KALDER_UPDATE_CHECK
    // Shared with every other editor; closing this one never waits for a running check.
    juce::SharedResourcePointer<kalder::updates::SharedChecker> updateChecker;
    std::unique_ptr<nimb::ui::UpdateNoticePill> updateNotice;
    std::unique_ptr<nimb::ui::UpdateCheckNote> updateCheckNote;
   #endif

    nimb::ui::BarPanel barPanel;
    std::array<std::unique_ptr<Knob>, 4> heroKnobs;
    nimb::ui::CoordinatedComboT<juce::ComboBox> syncBox;
    std::unique_ptr<juce::ComboBoxParameterAttachment> syncAttachment;
    std::unique_ptr<nimb::ui::SpaceCard> card;

    std::array<std::unique_ptr<Knob>, 7> upperKnobs;
    std::unique_ptr<nimb::ui::TabTipSelector> eraSelector;
    std::array<std::unique_ptr<Knob>, 3> bottomKnobs;
    nimb::ui::CoordinatedButton lockButton { "LOCK" }, optionsButton;

    plexa::ui::ShortcutSet shortcuts;
    nimb::ui::FirstTabStop firstTab { *this };
    plexa::ui::HostFrameLimits frameLimits { *this, sizeConstrainer };
    std::unique_ptr<plexa::ui::ShortcutSheet> shortcutSheet;
    plexa::ui::Settings settings;

    // Light, layout and animation.
    nimb::ui::PredelayReadout readout;
    juce::Rectangle<int> readoutRect;
    nimb::ui::EditorLayout layout;
    nimb::ui::WakeAnimation wake;
    bool waking = false;
    float displayFieldAlpha = -1.0f, displayFrameAlpha = -1.0f;
    nimb::ui::EditorLight light;
    double lastTickMs = 0.0;
    juce::uint32 lastProcessedBlocks = 0;
    float msSinceProcessed = 0.0f;
    const juce::String predelaySyncMessage, attackDormantMessage, releaseDormantMessage;
    nimb::ui::AtmosphereLayer atmosphere;
    double minFrameInterval = 0.0125;
    double lastFrameTime = -1.0;
    int paintCount = 0;

    plexa::ui::FrameWatchdog watchdog;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbReverbAudioProcessorEditor)
};

// A control action that runs only once every other interaction has ended, and never after the editor.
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

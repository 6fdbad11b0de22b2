#pragma once

#include "RecordedPreset.h"
#include "presets/ui/PresetComboBox.h"

#include <optional>

class NimbReverbAudioProcessor;

namespace nimb::ui
{
/** Keeps the preset box showing what the processor records for the active compare slot: the user preset's
    name, else the program's (a slot that has shown no preset yet shows "Default"), with modifiedMark
    appended once the settings have moved from what that preset left. The box holds no state of its own
    about it. */
class ShownPresetDisplay
{
public:
    static constexpr const char* modifiedMark = " *";

    ShownPresetDisplay (NimbReverbAudioProcessor& processor, kalder::presets::PresetComboBox& box);

    /** Shows the record now, whatever the box shows. */
    void show();

    /** Shows the record again when it changed since it was last shown. Allocates nothing unless it did,
        so the editor's tick runs it. */
    void follow();

private:
    NimbReverbAudioProcessor& processor;
    kalder::presets::PresetComboBox& box;
    std::optional<RecordedPreset::Shown> lastShown;
};
} // namespace nimb::ui

/*
 * Mirrors the processor's recorded preset into the preset box. show writes the user preset's name,
 * or else the program's, adding the mark when the record says modified. follow calls show only
 * when the record differs from the copy kept in lastShown.
 */
#include "editor/controls/ShownPresetDisplay.h"

#include "PluginProcessor.h"

namespace nimb::ui
{
ShownPresetDisplay::ShownPresetDisplay (NimbReverbAudioProcessor& p, kalder::presets::PresetComboBox& presetBox)
    : processor (p), box (presetBox)
{
}

void ShownPresetDisplay::show()
{
    const auto shown = processor.getRecordedPreset().get();
    lastShown = shown;

    const auto marked = [&shown] (const juce::String& name) { return shown.modified ? name + modifiedMark : name; };

    if (shown.userPreset.isNotEmpty())
    {
        box.showText (marked (shown.userPreset));
        return;
    }

    // A program outside the processor's range falls back to program 0, and box item ids are
    // program + 1.
    const auto program = shown.program >= 0 && shown.program < processor.getNumPrograms() ? shown.program : 0;
    const auto index = box.indexOfItemId (program + 1);

    if (index >= 0)
        box.showItem (program + 1, marked (box.getItemText (index)));
    else
        box.showText (marked (processor.getProgramName (program)));
}

void ShownPresetDisplay::follow()
{
    if (! lastShown || *lastShown != processor.getRecordedPreset().get())
        show();
}
} // namespace nimb::ui

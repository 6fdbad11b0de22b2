#pragma once

#include "editor/EditorTestKit.h"
#include "editor/StandInDisplay.h"

#include "presets/PresetStore.h"
#include "presets/PresetWriter.h"
#include "presets/ui/UserPresetMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace nimb::test
{
// A preset folder of its own for one test, removed afterwards.
struct ScratchPresetFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("nimb-preset-menu-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    ScratchPresetFolder() { folder.createDirectory(); }
    ~ScratchPresetFolder() { folder.deleteRecursively(); }

    std::string path() const { return folder.getFullPathName().toStdString(); }
    kalder::presets::Store store() const { return { "Nrv1", { path() } }; }

    // Another instance of the plug-in saving a preset behind the menu's back (plain names only).
    void save (const std::string& name, float value = 0.5f) const
    {
        std::string text;
        kalder::presets::serialize ({ "Nrv1", name, { { "mix", value } }, {} }, text);
        folder.getChildFile (juce::String (name) + ".kdpreset").replaceWithText (juce::String::fromUTF8 (text.c_str()), false, false, "\n");
    }

    juce::File fileOf (const std::string& name) const
    {
        kalder::presets::Entry entry;
        return store().existingFor (name, entry) ? juce::File (entry.path) : juce::File();
    }
};

// Answers the dialog on top: types `text` into its name field when it has one, then presses the button
// with `result` and lets the dialog's callback run.
inline bool answerDialog (kalder::presets::UserPresetMenu& menu, int result, const juce::String& text = {})
{
    auto* dialog = menu.getTopDialog();

    if (dialog == nullptr)
        return false;

    if (auto* field = dialog->getTextField ("name"); field != nullptr && text.isNotEmpty())
        field->setText (text, false);

    dialog->dismiss (result);
    pumpMessagesFor (30);
    return true;
}

inline juce::String topDialogTitle (const kalder::presets::UserPresetMenu& menu)
{
    auto* dialog = menu.getTopDialog();
    return dialog != nullptr ? dialog->getName() : juce::String();
}

inline juce::String topDialogMessage (const kalder::presets::UserPresetMenu& menu)
{
    auto* dialog = menu.getTopDialog();
    return dialog != nullptr ? dialog->getMessage() : juce::String();
}
} // namespace nimb::test

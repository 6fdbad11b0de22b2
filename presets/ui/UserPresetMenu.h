#pragma once

#include "presets/PresetAdapter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kalder::presets
{
/** The user-preset side of the preset box: the presets listed by the last popup, the name of the user preset
    shown, and the dialogs through which saving, renaming, deleting and failures reach the user. Dialogs are
    asynchronous alert windows inside the owner; they do nothing once the menu is gone. Message thread only. */
class UserPresetMenu
{
public:
    /** Where the plug-in records the user preset its window shows, so a reopened window can show it again. */
    struct ShownRecord
    {
        std::function<juce::String()> read;
        std::function<void (const juce::String&)> write;
    };

    static constexpr int maxListed = 400;

    UserPresetMenu (Adapter adapter, juce::Component& owner, ShownRecord record = {});
    ~UserPresetMenu();

    /** After a successful save, rename or delete. */
    std::function<void()> onChanged;
    /** After saving or renaming changed the name of the user preset shown. */
    std::function<void()> onCurrentNameChanged;
    /** After a user preset was applied. */
    std::function<void()> onApplied;
    /** Shows a folder in the desktop's file browser. */
    std::function<bool (const juce::String& folder)> revealFolder;

    void adoptShown();
    void forgetCurrent();
    const juce::String& getCurrentName() const noexcept { return currentName; }

    /** Lists the presets afresh, at most maxListed of them, for the popup about to open. */
    const std::vector<Entry>& refreshEntries();
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** Entry `index` of the last popup; null for an index outside it (a stale or forged menu result). */
    const Entry* entryAt (int index) const;

    PresetResult saveAs (const juce::String& name, bool overwrite);
    /** Loads and applies entry `index`; a failure shows its notice. */
    PresetResult load (int index);
    PresetResult rename (const Entry& entry, const juce::String& newName);
    PresetResult remove (const Entry& entry);

    void promptSave();
    void promptRename (int index);
    void confirmDelete (int index);
    void showPresetFolder();

    juce::AlertWindow* showTextDialog (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                                       const juce::String& buttonText, std::function<void (const juce::String&)> onOk);
    juce::AlertWindow* showConfirm (const juce::String& title, const juce::String& message, const juce::String& buttonText,
                                    std::function<void()> onConfirm);
    juce::AlertWindow* showNotice (const juce::String& title, const juce::String& message);

    /** The most recently opened dialog still open, or null. */
    juce::AlertWindow* getTopDialog() const;

private:
    juce::AlertWindow* makeWindow (const juce::String& title, const juce::String& message);
    void open (juce::AlertWindow& window, std::function<void (int result)> onResult);
    void setShown (const juce::String& name);
    juce::String readShown() const;
    void noteChanged();
    void setCurrentName (const juce::String& name);

    Adapter adapter;
    juce::Component::SafePointer<juce::Component> owner;
    ShownRecord record;
    std::vector<Entry> entries;
    juce::String currentName;
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> dialogs;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (UserPresetMenu)
};
} // namespace kalder::presets

#pragma once

#include "presets/HeaderCache.h"
#include "presets/PresetAdapter.h"
#include "glass/GlassDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kalder::presets
{
/** The user-preset side of the preset box: the presets listed by the last popup, the name of the user preset
    shown, and the dialogs through which saving, renaming, deleting and failures reach the user. Dialogs are
    glass cards over the owner that hold only the owner's input, never the whole process's; they answer
    asynchronously and do nothing once the menu is gone. Message thread only. */
class UserPresetMenu
{
public:
    /** Where the plug-in keeps the name of the user preset its window shows, so a reopened window and a restored
        session show it again. It is the one record of that name: the menu reads it from there and reports every
        change to it. A menu given none keeps the name itself. */
    struct ShownRecord
    {
        std::function<juce::String()> read; // empty: no user preset shown
        /** A preset just loaded or saved is shown, with the settings as they are now. */
        std::function<void (const juce::String& name)> show;
        std::function<void (const juce::String& from, const juce::String& to)> rename;
        /** The preset's file is gone, so it is shown no more. */
        std::function<void (const juce::String& name)> forget;
    };

    static constexpr int maxListed = 400;

    UserPresetMenu (Adapter adapter, juce::Component& owner, ShownRecord record = {});
    ~UserPresetMenu();

    /** After a successful save, rename or delete. */
    std::function<void()> onChanged;
    /** After loading, saving or renaming changed the name of the user preset shown. */
    std::function<void()> onCurrentNameChanged;
    /** After a user preset was applied. */
    std::function<void()> onApplied;
    /** Shows a folder in the desktop's file browser. */
    std::function<bool (const juce::String& folder)> revealFolder;

    /** The user preset shown, empty for none. */
    juce::String getCurrentName() const;

    /** Lists the presets afresh, at most maxListed of them, for the popup about to open. */
    const std::vector<Entry>& refreshEntries();
    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    const HeaderCache& getHeaderCache() const noexcept { return headers; }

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

    using Dialog = plexa::glass::GlassDialog;

    Dialog* showTextDialog (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                            const juce::String& buttonText, std::function<void (const juce::String&)> onOk);
    Dialog* showConfirm (const juce::String& title, const juce::String& message, const juce::String& buttonText,
                         std::function<void()> onConfirm);
    Dialog* showNotice (const juce::String& title, const juce::String& message);

    /** The most recently opened dialog still open, or null. */
    Dialog* getTopDialog() const;

private:
    Dialog* makeWindow (const juce::String& title, const juce::String& message);
    Dialog* open (Dialog& window, std::function<void (int result)> onResult);
    void noteChanged();
    void show (const juce::String& name);

    Adapter adapter;
    juce::Component::SafePointer<juce::Component> owner;
    ShownRecord record;
    std::vector<Entry> entries;
    HeaderCache headers;
    std::vector<juce::Component::SafePointer<Dialog>> dialogs;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (UserPresetMenu)
};
} // namespace kalder::presets

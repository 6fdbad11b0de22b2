#include "presets/ui/UserPresetMenu.h"

#include "presets/PresetName.h"
#include "updates/Browser.h"

#include <algorithm>

namespace kalder::presets
{
namespace
{
juce::String fromUtf8 (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }
std::string toUtf8 (const juce::String& text) { return text.toStdString(); }

juce::String normalizedOr (const juce::String& typed)
{
    std::string normalized;
    return validateName (toUtf8 (typed), normalized).ok() ? fromUtf8 (normalized) : typed;
}

constexpr int nameLengthLimit = 64;

// The shown name for a menu whose plug-in keeps no record of it.
UserPresetMenu::ShownRecord keptByTheMenu()
{
    auto name = std::make_shared<juce::String>();
    return { [name] { return *name; },
             [name] (const juce::String& shown) { *name = shown; },
             [name] (const juce::String& from, const juce::String& to)
             {
                 if (*name == from)
                     *name = to;
             },
             [name] (const juce::String& gone)
             {
                 if (*name == gone)
                     name->clear();
             } };
}
} // namespace

UserPresetMenu::UserPresetMenu (Adapter presetAdapter, juce::Component& ownerComponent, ShownRecord shownRecord)
    : revealFolder (&kalder::updates::openWithDesktop),
      adapter (std::move (presetAdapter)),
      owner (&ownerComponent),
      record (shownRecord.read && shownRecord.show && shownRecord.rename && shownRecord.forget ? std::move (shownRecord) : keptByTheMenu())
{
}

UserPresetMenu::~UserPresetMenu()
{
    *alive = false;

    // A dialog left open must neither act nor outlive its owner; its callback sees the flag and does nothing.
    for (auto& dialog : dialogs)
        delete dialog.getComponent();
}

//==============================================================================
juce::String UserPresetMenu::getCurrentName() const { return record.read(); }

// Dialogs answer after the popup has gone, so the box learns of a new name from here.
void UserPresetMenu::show (const juce::String& name)
{
    record.show (name);

    if (auto callback = onCurrentNameChanged)
        callback();
}

void UserPresetMenu::noteChanged()
{
    if (auto callback = onChanged)
        callback();
}

const std::vector<Entry>& UserPresetMenu::refreshEntries()
{
    // Every popup lists the folders again; the cache keeps that to a look at each file, not a read.
    entries = adapter.makeStore().list (headers);

    if (entries.size() > (size_t) maxListed)
        entries.resize ((size_t) maxListed);

    return entries;
}

const Entry* UserPresetMenu::entryAt (int index) const
{
    return index >= 0 && (size_t) index < entries.size() ? &entries[(size_t) index] : nullptr;
}

//==============================================================================
PresetResult UserPresetMenu::saveAs (const juce::String& name, bool overwrite)
{
    auto result = saveCurrentAs (adapter, toUtf8 (name), overwrite);

    if (result.ok())
    {
        // The settings are now that preset, so it is what the window shows.
        show (normalizedOr (name));
        noteChanged();
    }

    return result;
}

PresetResult UserPresetMenu::load (int index)
{
    const auto* entry = entryAt (index);

    if (entry == nullptr)
        return PresetResult::failure (kFileMissing, "The preset file is missing.");

    Preset loaded;
    auto result = loadAndApply (adapter, *entry, loaded);

    if (! result.ok())
    {
        showNotice ("Could not load preset", fromUtf8 (result.message));
        return result;
    }

    show (fromUtf8 (loaded.name));

    if (auto callback = onApplied)
        callback();

    return result;
}

PresetResult UserPresetMenu::rename (const Entry& entry, const juce::String& newName)
{
    auto result = adapter.makeStore().rename (entry, toUtf8 (newName));

    if (! result.ok())
        return result;

    const auto oldName = fromUtf8 (entry.name);
    const auto renamed = normalizedOr (newName);

    // The record renames it wherever it is shown, the other compare slot included.
    const auto wasShown = getCurrentName() == oldName;
    record.rename (oldName, renamed);

    if (auto callback = onCurrentNameChanged; callback && wasShown)
        callback();

    noteChanged();
    return result;
}

PresetResult UserPresetMenu::remove (const Entry& entry)
{
    auto result = adapter.makeStore().remove (entry);

    if (! result.ok())
        return result;

    record.forget (fromUtf8 (entry.name));
    noteChanged();
    return result;
}

//==============================================================================
void UserPresetMenu::promptSave()
{
    // Every callback runs only while the menu is alive (see open), so `this` is safe in them.
    showTextDialog ("Save preset", "Name this preset:", getCurrentName(), "Save", [this] (const juce::String& typed)
    {
        const auto result = saveAs (typed, false);

        if (result.ok())
            return;

        if (result.code != kAlreadyExists)
        {
            showNotice ("Could not save preset", fromUtf8 (result.message));
            return;
        }

        showConfirm ("Replace preset?", fromUtf8 (result.message) + " Replace it with the current settings?", "Replace",
                     [this, typed]
                     {
                         if (const auto replaced = saveAs (typed, true); ! replaced.ok())
                             showNotice ("Could not save preset", fromUtf8 (replaced.message));
                     });
    });
}

void UserPresetMenu::promptRename (int index)
{
    const auto* listed = entryAt (index);

    if (listed == nullptr)
        return;

    showTextDialog ("Rename preset", "New name:", fromUtf8 (listed->name), "Rename", [this, entry = *listed] (const juce::String& typed)
    {
        if (const auto result = rename (entry, typed); ! result.ok())
            showNotice ("Could not rename preset", fromUtf8 (result.message));
    });
}

void UserPresetMenu::confirmDelete (int index)
{
    const auto* listed = entryAt (index);

    if (listed == nullptr)
        return;

    showConfirm ("Delete preset", "Delete \"" + fromUtf8 (listed->name) + "\"? This cannot be undone.", "Delete", [this, entry = *listed]
    {
        if (const auto result = remove (entry); ! result.ok())
            showNotice ("Could not delete preset", fromUtf8 (result.message));
    });
}

void UserPresetMenu::showPresetFolder()
{
    const auto folders = adapter.makeStore().directories;

    if (folders.empty())
        return;

    auto folder = juce::File (fromUtf8 (folders.front()));

    for (const auto& candidate : folders)
        if (juce::File (fromUtf8 (candidate)).isDirectory())
        {
            folder = juce::File (fromUtf8 (candidate));
            break;
        }

    if (! folder.isDirectory())
        folder.createDirectory();

    if (folder.isDirectory() && revealFolder)
        revealFolder (folder.getFullPathName());
}

//==============================================================================
UserPresetMenu::Dialog* UserPresetMenu::makeWindow (const juce::String& title, const juce::String& message)
{
    dialogs.erase (std::remove_if (dialogs.begin(), dialogs.end(), [] (const auto& d) { return d == nullptr; }), dialogs.end());

    auto* window = new Dialog (title, message);
    dialogs.emplace_back (window);
    return window;
}

// Dialogs open inside the owner rather than as windows of their own: hosts differ in how they treat a plug-in's
// top-level windows, and a dialog inside the editor goes when the editor goes. They hold the owner's input only;
// JUCE's modal state would hold every window of the process, other instances of the plug-in included.
UserPresetMenu::Dialog* UserPresetMenu::open (Dialog& window, std::function<void (int result)> onResult)
{
    if (owner == nullptr)
    {
        delete &window;
        return nullptr;
    }

    std::weak_ptr<bool> menuAlive = alive;
    window.showOver (*owner, [menuAlive, onResult] (int result)
    {
        if (auto flag = menuAlive.lock(); flag != nullptr && *flag && onResult)
            onResult (result);
    });
    return &window;
}

UserPresetMenu::Dialog* UserPresetMenu::showTextDialog (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                                                        const juce::String& buttonText, std::function<void (const juce::String&)> onOk)
{
    auto* window = makeWindow (title, prompt);
    window->addTextField ("name", initialText, nameLengthLimit);
    window->addButton (buttonText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<Dialog> safeWindow (window);
    return open (*window, [safeWindow, onOk] (int result)
    {
        // The text as it stands, untrimmed: the name rules judge it.
        if (result == 1 && safeWindow != nullptr && onOk)
            onOk (safeWindow->getTextFieldContents ("name"));
    });
}

UserPresetMenu::Dialog* UserPresetMenu::showConfirm (const juce::String& title, const juce::String& message, const juce::String& buttonText,
                                                     std::function<void()> onConfirm)
{
    auto* window = makeWindow (title, message);
    window->addButton (buttonText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return open (*window, [onConfirm] (int result)
    {
        if (result == 1 && onConfirm)
            onConfirm();
    });
}

UserPresetMenu::Dialog* UserPresetMenu::showNotice (const juce::String& title, const juce::String& message)
{
    auto* window = makeWindow (title, message);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    return open (*window, {});
}

UserPresetMenu::Dialog* UserPresetMenu::getTopDialog() const
{
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (auto* window = it->getComponent(); window != nullptr && window->isOpen())
            return window;

    return nullptr;
}
} // namespace kalder::presets

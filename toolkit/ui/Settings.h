#pragma once

#include "SettingsFileOnDisk.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace plexa::ui
{
namespace detail
{
    /** The where and how of the maker's UI settings file: "KalderUI.settings" in the folder "Kalder Audio",
        per user, JUCE properties XML. On Linux the folder sits in $XDG_CONFIG_HOME, or in ~/.config when that
        variable is unset or not an absolute path. */
    juce::PropertiesFile::Options settingsFileOptions();

    /** The single in-memory copy of the settings file that every Settings handle in the process shares.
        Created by the first handle and destroyed with the last one.

        The copy follows the disk: JUCE's properties file is only ever shown a file that passed
        readSettingsFile, a file that fails it is set aside and every key reads as its default, and a save
        made by another process is picked up on the next read. Nothing in it is ever saved but through
        update(). */
    class SharedSettingsFile
    {
    public:
        SharedSettingsFile();
        ~SharedSettingsFile();

        /** The per-user property set, opened on first use and brought up to date with the disk; null when no
            settings folder can be found or the file cannot be read. */
        const juce::PropertiesFile* userSettings();

        /** Changes the file as one step against every other process and thread that holds it: under the
            inter-process lock it reads what is on disk, applies the change and saves, so a change that
            another process (a DAW beside its plug-in scanner, two DAWs) saved meanwhile is kept rather
            than overwritten. One save for the whole change, never one inside it. When that cannot be done
            (the lock not taken within two seconds, the file not readable) the change is kept in memory
            only, and a lock that cannot be taken is said once in the log. Returns false when no settings
            file is available or the change did not reach the disk. */
        bool update (const std::function<void (juce::PropertySet&)>& change);

    private:
        juce::PropertiesFile* open();
        void refreshIfChanged();
        std::optional<juce::StringPairArray> readFromDisk (bool processLockHeld);
        static void replaceContents (juce::PropertiesFile& user, const juce::StringPairArray& values);
        void sayOnceThatChangesAreNotSaved();

        // Taken before the process lock, always: the threads of one process share that lock's count, so
        // only this keeps them apart. Everything below is guarded by it.
        juce::CriticalSection openLock;
        std::unique_ptr<SettingsFileLock> processLock;
        std::unique_ptr<juce::PropertiesFile> propertiesFile;
        juce::File location;
        FileStamp loadedStamp;
        bool saidNotSaved = false;
        std::atomic<juce::PropertiesFile*> user { nullptr };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedSettingsFile)
    };
}

/** A handle on the process-wide UI settings file. Holding one keeps the shared file object alive. Reads see
    the file as it is on disk (another process's save included); every write reads, changes and saves the
    file in one step. There is no change notification: read again to see another holder's change. */
class Settings
{
public:
    Settings() = default;

    /** The stored flag, or fallback when the key is absent or no settings file is available. */
    bool getBool (const juce::String& key, bool fallback) const;

    /** The stored text, or fallback when the key is absent or no settings file is available. */
    juce::String getText (const juce::String& key, const juce::String& fallback) const;

    /** Stores the flag and saves the file at once, keeping what other processes saved meanwhile.
        False when it was not saved (no settings file, a file that could not be read, a lock that could
        not be taken); the value then holds in this process only. */
    bool setBool (const juce::String& key, bool value);

    /** Stores any value the same way. */
    bool setValue (const juce::String& key, const juce::var& value);

    /** Stores several values the same way, in one step: one save, so another process sees all or none. */
    bool setValues (const juce::StringPairArray& keysAndValues);

    /** The user settings as they stand, to look at (null when unavailable). Writes go through the
        setters above, never straight to the properties file, which would overwrite other processes'
        changes. */
    const juce::PropertiesFile* userSettings() const;

private:
    juce::SharedResourcePointer<detail::SharedSettingsFile> file;
};
} // namespace plexa::ui

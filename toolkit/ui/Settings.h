#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace plexa::ui
{
namespace detail
{
    /** The where and how of the maker's UI settings file: "KalderUI.settings" in the folder "Kalder Audio",
        per user, JUCE properties XML. On Linux the folder sits in $XDG_CONFIG_HOME, or in ~/.config when that
        variable is unset or not an absolute path. */
    juce::PropertiesFile::Options settingsFileOptions();

    /** The single in-memory copy of the settings file that every Settings handle in the process shares.
        Created by the first handle and destroyed, saving any pending change, with the last one. */
    class SharedSettingsFile
    {
    public:
        SharedSettingsFile();
        ~SharedSettingsFile();

        /** The per-user property set, opened on first use; null when no settings folder can be found. */
        juce::PropertiesFile* userSettings();

        /** Changes the file as one step against every other process and thread that holds it: under the
            inter-process lock it reads what is on disk, applies the change and saves, so a change that
            another process (a DAW beside its plug-in scanner, two DAWs) saved meanwhile is kept rather
            than overwritten. Returns false when no settings file is available or it could not be saved. */
        bool update (const std::function<void (juce::PropertiesFile&)>& change);

    private:
        juce::CriticalSection openLock;
        // Guards the file between processes; JUCE's properties file takes it for every load and save.
        std::unique_ptr<juce::InterProcessLock> processLock;
        juce::ApplicationProperties properties;
        bool available = false;
        bool opened = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedSettingsFile)
    };
}

/** A handle on the process-wide UI settings file. Holding one keeps the shared file object alive; reads and
    writes go straight to it. There is no change notification: read again to see another holder's change. */
class Settings
{
public:
    Settings() = default;

    /** The stored flag, or fallback when the key is absent or no settings file is available. */
    bool getBool (const juce::String& key, bool fallback) const;

    /** Stores the flag and saves the file at once, keeping what other processes saved meanwhile.
        Dropped silently when no settings file is available. */
    void setBool (const juce::String& key, bool value);

    /** Stores any value the same way. */
    void setValue (const juce::String& key, const juce::var& value);

    /** The user settings for callers that keep text values (null when unavailable). Follow every setValue
        with saveIfNeeded() so the change reaches the disk at once; loads and saves hold the inter-process
        lock, but only setBool and setValue above also keep another process's changes made since the last load. */
    juce::PropertiesFile* userSettings() const;

private:
    juce::SharedResourcePointer<detail::SharedSettingsFile> file;
};
} // namespace plexa::ui

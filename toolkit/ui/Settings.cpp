#include "Settings.h"

namespace plexa::ui
{
namespace detail
{
    namespace
    {
        constexpr const char* kFolderName = "Kalder Audio";

       #if JUCE_LINUX || JUCE_BSD
        // JUCE 7 would put the folder straight into the home directory; the XDG base directory rules put
        // configuration under $XDG_CONFIG_HOME, which only counts when it is an absolute path.
        juce::File linuxConfigHome()
        {
            const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

            if (juce::File::isAbsolutePath (xdg))
                return juce::File (xdg);

            const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
            return home == juce::File() ? juce::File() : home.getChildFile (".config");
        }
       #endif
    }

    juce::PropertiesFile::Options settingsFileOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "KalderUI";
        options.filenameSuffix = ".settings";
        options.folderName = kFolderName;
        options.osxLibrarySubFolder = "Application Support";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.processLock = nullptr; // set by the shared file, which owns the lock

       #if JUCE_LINUX || JUCE_BSD
        // An absolute folder name replaces the home directory JUCE would start from.
        const auto configHome = linuxConfigHome();
        options.folderName = configHome == juce::File() ? juce::String()
                                                        : configHome.getChildFile (kFolderName).getFullPathName();
       #endif

        return options;
    }

    SharedSettingsFile::SharedSettingsFile()
    {
        auto options = settingsFileOptions();
        available = options.folderName.isNotEmpty();

        if (available)
        {
            // One lock per user: JUCE keeps its lock files in a folder every user shares (/var/tmp),
            // where another user's file could not be opened. Named after the user, not the settings
            // file, so folders that come and go (test runs) leave no trail of lock files.
            processLock = std::make_unique<juce::InterProcessLock> (
                "KalderUI.settings." + juce::String::toHexString (juce::SystemStats::getLogonName().hashCode64()));
            options.processLock = processLock.get();
        }

        properties.setStorageParameters (options);
    }

    SharedSettingsFile::~SharedSettingsFile() = default;

    juce::PropertiesFile* SharedSettingsFile::userSettings()
    {
        // The editor's message thread and the update worker may both be first to ask.
        const juce::ScopedLock sl (openLock);

        if (! available)
            return nullptr;

        auto* user = properties.getUserSettings();

        if (! opened && user != nullptr)
        {
            // Only the per-user file is ours: an all-users copy must never answer for a missing key.
            user->setFallbackPropertySet (nullptr);
            opened = true;
        }

        return user;
    }

    bool SharedSettingsFile::update (const std::function<void (juce::PropertiesFile&)>& change)
    {
        // The thread lock first, always, then the process lock: other threads of this process share the
        // process lock's count, so only the thread lock keeps them apart.
        const juce::ScopedLock sl (openLock);

        auto* user = userSettings();
        if (user == nullptr)
            return false;

        const juce::InterProcessLock::ScopedLockType held (*processLock);
        user->reload();
        change (*user);
        return user->save();
    }
}

bool Settings::getBool (const juce::String& key, bool fallback) const
{
    if (auto* user = userSettings())
        return user->getBoolValue (key, fallback);

    return fallback;
}

void Settings::setBool (const juce::String& key, bool value)
{
    setValue (key, value);
}

void Settings::setValue (const juce::String& key, const juce::var& value)
{
    file->update ([&] (juce::PropertiesFile& user) { user.setValue (key, value); });
}

juce::PropertiesFile* Settings::userSettings() const
{
    return file->userSettings();
}
} // namespace plexa::ui

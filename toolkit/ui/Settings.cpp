#include "Settings.h"

#include <utility>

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
        // Never saved by JUCE on its own: a save inside a change (JUCE saves on every setValue when this is 0)
        // would write before the lock is held or the disk read, and once per key. The shared file saves
        // once per change, under the lock, after reading the file afresh.
        options.millisecondsBeforeSaving = -1;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.processLock = nullptr; // JUCE's lock is not used: the shared file takes its own (SettingsFileLock)

       #if JUCE_LINUX || JUCE_BSD
        // An absolute folder name replaces the home directory JUCE would start from.
        const auto configHome = linuxConfigHome();
        options.folderName = configHome == juce::File() ? juce::String()
                                                        : configHome.getChildFile (kFolderName).getFullPathName();
       #endif

        return options;
    }

    namespace
    {
        // Another process holds the lock for a few milliseconds while it saves; a process that holds it for
        // seconds is stuck, and waiting for it would freeze an editor.
        constexpr int openWaitMs = 2000;
        constexpr int writeWaitMs = 2000;

        class HeldProcessLock
        {
        public:
            HeldProcessLock (SettingsFileLock* lockToTake, int timeoutMs)
                : lock (lockToTake), held (lockToTake != nullptr && lockToTake->enter (timeoutMs)) {}

            ~HeldProcessLock()
            {
                if (held)
                    lock->exit();
            }

            explicit operator bool() const noexcept { return held; }

        private:
            SettingsFileLock* lock;
            bool held;

            JUCE_DECLARE_NON_COPYABLE (HeldProcessLock)
        };
    }

    SharedSettingsFile::SharedSettingsFile()
    {
        if (settingsFileOptions().folderName.isEmpty())
            return;

        location = settingsFileOptions().getDefaultFile();

        // Beside the settings, in the user's own folder: JUCE keeps its lock files in a folder every
        // user shares (/var/tmp), where another user can make the file first, and its lock reports
        // success when the file cannot be opened.
        processLock = std::make_unique<SettingsFileLock> (location);
    }

    SharedSettingsFile::~SharedSettingsFile() = default;

    std::optional<juce::StringPairArray> SharedSettingsFile::readFromDisk (bool processLockHeld)
    {
        const auto stamp = stampOf (location);
        const auto content = readSettingsFile (location);

        switch (content.outcome)
        {
            case SettingsFileContent::Outcome::loaded:
            case SettingsFileContent::Outcome::absent:
                loadedStamp = stamp;
                return content.values;

            case SettingsFileContent::Outcome::refused:
                // Only under the lock: without it the file may be another process's good save, made since.
                if (! processLockHeld || ! setAsideSettingsFile (location))
                    return std::nullopt;
                loadedStamp = stampOf (location);
                return juce::StringPairArray (false);

            case SettingsFileContent::Outcome::unreadable:
            default:
                return std::nullopt;
        }
    }

    void SharedSettingsFile::replaceContents (juce::PropertiesFile& file, const juce::StringPairArray& values)
    {
        // Under the property set's own lock, which every read takes: JUCE's reload() takes none.
        const juce::ScopedLock sl (file.getLock());
        file.getAllProperties() = values;
    }

    juce::PropertiesFile* SharedSettingsFile::open()
    {
        if (auto* opened = user.load())
            return opened;

        if (location == juce::File())
            return nullptr;

        // JUCE's properties file loads the file again as it is built, waiting for the process lock without
        // limit: it is built only with the lock held and once the file has passed readFromDisk.
        const HeldProcessLock held (processLock.get(), openWaitMs);
        if (! held)
        {
            sayOnceThatChangesAreNotSaved();
            return nullptr;
        }

        const auto disk = readFromDisk (true);
        if (! disk.has_value())
            return nullptr;

        // JUCE never writes the file: every save is the shared file's own (writeSettingsFile).
        auto options = settingsFileOptions();
        options.doNotSave = true;

        // Only the per-user file: JUCE's ApplicationProperties would also load an all-users copy, unchecked.
        propertiesFile = std::make_unique<juce::PropertiesFile> (options);
        replaceContents (*propertiesFile, *disk);
        user = propertiesFile.get();
        return propertiesFile.get();
    }

    void SharedSettingsFile::refreshIfChanged()
    {
        if (stampOf (location) == loadedStamp)
            return;

        // Saves replace the file by a rename, so it can be read whole without the lock; the lock is only
        // tried, for setting a bad file aside.
        const HeldProcessLock held (processLock.get(), 0);
        if (const auto disk = readFromDisk ((bool) held))
            replaceContents (*user.load(), *disk);
    }

    void SharedSettingsFile::sayOnceThatChangesAreNotSaved()
    {
        // Once for the life of the shared file: a host's log should not fill with it.
        if (std::exchange (saidNotSaved, true) || processLock == nullptr)
            return;
        juce::Logger::writeToLog ("Kalder UI settings: " + location.getFullPathName() + ".lock cannot be taken ("
                                  + processLock->problem() + "); changes hold until the host quits but are not saved");
    }

    const juce::PropertiesFile* SharedSettingsFile::userSettings()
    {
        if (user.load() == nullptr)
        {
            const juce::ScopedLock sl (openLock);
            return open();
        }

        // A read never waits for a writer, which brings the copy up to date itself.
        const juce::ScopedTryLock sl (openLock);
        if (sl.isLocked())
            refreshIfChanged();

        return user.load();
    }

    bool SharedSettingsFile::update (const std::function<void (juce::PropertySet&)>& change)
    {
        const juce::ScopedLock sl (openLock);

        auto* file = open();
        if (file == nullptr)
            return false;

        const HeldProcessLock held (processLock.get(), writeWaitMs);
        if (! held)
            sayOnceThatChangesAreNotSaved();
        const auto disk = held ? readFromDisk (true) : std::nullopt;
        if (disk.has_value())
            replaceContents (*file, *disk);

        change (*file);
        file->setNeedsToBeSaved (false);

        // Without the lock, or with a file that could not be read, nothing is written: the change then
        // lives in memory only. Otherwise one save for the whole change, so no other process ever sees
        // half of it.
        if (! disk.has_value())
            return false;

        const auto document = file->createXml ("PROPERTIES");
        const bool saved = document != nullptr && writeSettingsFile (location, *document);
        if (saved)
            loadedStamp = stampOf (location);

        return saved;
    }
}

bool Settings::getBool (const juce::String& key, bool fallback) const
{
    if (const auto* user = userSettings())
        return user->getBoolValue (key, fallback);

    return fallback;
}

juce::String Settings::getText (const juce::String& key, const juce::String& fallback) const
{
    if (const auto* user = userSettings())
        return user->getValue (key, fallback);

    return fallback;
}

bool Settings::setBool (const juce::String& key, bool value)
{
    return setValue (key, value);
}

bool Settings::setValue (const juce::String& key, const juce::var& value)
{
    return file->update ([&] (juce::PropertySet& user) { user.setValue (key, value); });
}

bool Settings::setValues (const juce::StringPairArray& keysAndValues)
{
    return file->update ([&] (juce::PropertySet& user)
    {
        for (int i = 0; i < keysAndValues.size(); ++i)
            user.setValue (keysAndValues.getAllKeys()[i], keysAndValues.getAllValues()[i]);
    });
}

const juce::PropertiesFile* Settings::userSettings() const
{
    return file->userSettings();
}
} // namespace plexa::ui

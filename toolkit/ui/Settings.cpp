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
        // Every change is saved at once, after reading the file afresh; a deferred save would write the
        // copy in memory over whatever another process saved by then.
        options.millisecondsBeforeSaving = 0;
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

    namespace
    {
        // Another process holds the lock for a few milliseconds while it saves; a process that holds it for
        // seconds is stuck, and waiting for it would freeze an editor.
        constexpr int openWaitMs = 2000;
        constexpr int writeWaitMs = 2000;

        class HeldProcessLock
        {
        public:
            HeldProcessLock (juce::InterProcessLock* lockToTake, int timeoutMs)
                : lock (lockToTake), held (lockToTake != nullptr && lockToTake->enter (timeoutMs)) {}

            ~HeldProcessLock()
            {
                if (held)
                    lock->exit();
            }

            explicit operator bool() const noexcept { return held; }

        private:
            juce::InterProcessLock* lock;
            bool held;

            JUCE_DECLARE_NON_COPYABLE (HeldProcessLock)
        };
    }

    SharedSettingsFile::SharedSettingsFile()
    {
        if (settingsFileOptions().folderName.isEmpty())
            return;

        location = settingsFileOptions().getDefaultFile();

        // One lock per user: JUCE keeps its lock files in a folder every user shares (/var/tmp),
        // where another user's file could not be opened. Named after the user, not the settings
        // file, so folders that come and go (test runs) leave no trail of lock files.
        processLock = std::make_unique<juce::InterProcessLock> (
            "KalderUI.settings." + juce::String::toHexString (juce::SystemStats::getLogonName().hashCode64()));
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
            return nullptr;

        const auto disk = readFromDisk (true);
        if (! disk.has_value())
            return nullptr;

        auto options = settingsFileOptions();
        options.processLock = processLock.get();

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
        const auto disk = held ? readFromDisk (true) : std::nullopt;
        if (disk.has_value())
            replaceContents (*file, *disk);

        change (*file);

        // A file that could not be read is never written over; the change then lives in memory only.
        const bool saved = disk.has_value() && file->save();
        file->setNeedsToBeSaved (false);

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

void Settings::setBool (const juce::String& key, bool value)
{
    setValue (key, value);
}

void Settings::setValue (const juce::String& key, const juce::var& value)
{
    file->update ([&] (juce::PropertySet& user) { user.setValue (key, value); });
}

void Settings::setValues (const juce::StringPairArray& keysAndValues)
{
    file->update ([&] (juce::PropertySet& user)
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

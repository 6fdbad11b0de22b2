#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kalder::presets::platform
{
class LockFile;
}

namespace plexa::ui::detail
{
/** What reading the settings file found. */
struct SettingsFileContent
{
    enum class Outcome
    {
        absent,     // no file, or an empty one: every key reads as its default
        loaded,     // `values` holds the file's keys
        refused,    // not a regular file, too large, unsafe to parse or not a properties document
        unreadable, // there, but it could not be read just now (permissions, I/O)
    };

    Outcome outcome = Outcome::absent;
    juce::StringPairArray values { false }; // keys are case-sensitive
};

/** A few hundred keys, far more than the maker's plug-ins ever write. */
inline constexpr int largestSettingsFile = 64 * 1024;

/** Reads the settings file the way JUCE's properties file would, without ever blocking on it (a FIFO or a
    device in its place is refused unopened) and without handing JUCE's XML parser more than a properties
    document needs. */
SettingsFileContent readSettingsFile (const juce::File& file);

/** Moves a refused file out of the way, beside itself, as "<name>.bad-<date>-<time>", so that what the user
    had is kept and the next save starts afresh. Never replaces anything; of the files set aside it keeps the
    newest few (keptSetAsideFiles), so a file that keeps going bad cannot fill the folder. True when the
    name is free now. */
bool setAsideSettingsFile (const juce::File& file);

inline constexpr int keptSetAsideFiles = 3;

/** Writes the properties document as the settings file in one step (a reader sees the old file or the new
    one, never a part). A settings file that is a link (kept with the user's other dotfiles) stays a link:
    the file it names is replaced. The file keeps its permission bits. False when it could not be written. */
bool writeSettingsFile (const juce::File& file, const juce::XmlElement& document);

/** The lock every process takes to change the settings file: "<name>.lock" beside it, in the user's own
    folder, created private to the user. A lock file of another user's, or anything but a regular file in
    its place (a folder, a link, a FIFO), is never taken: changes then go unsaved. Locks are held by open
    file (description on POSIX, handle on Windows), so two holders in one process exclude each other too. */
class SettingsFileLock
{
public:
    explicit SettingsFileLock (const juce::File& settingsFile);
    ~SettingsFileLock();

    /** Tries for up to timeoutMs (0: once). True when held. */
    bool enter (int timeoutMs);
    void exit();

    /** Why the last enter() failed, in a few words; empty when it did not. */
    const juce::String& problem() const noexcept { return lastProblem; }

private:
    juce::File path;
    std::unique_ptr<kalder::presets::platform::LockFile> file;
    juce::String lastProblem;

    JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
};

/** What a name points at on disk: every save replaces the file by a rename, so another process's save
    shows as a change here. The file is told by device and inode, on Windows by volume serial number and
    file index. */
struct FileStamp
{
    bool exists = false;
    juce::uint64 volume = 0, fileId = 0;
    juce::int64 size = 0, modifiedNs = 0, changedNs = 0;

    bool operator== (const FileStamp& other) const;
    bool operator!= (const FileStamp& other) const { return ! operator== (other); }
};

FileStamp stampOf (const juce::File& file);
} // namespace plexa::ui::detail

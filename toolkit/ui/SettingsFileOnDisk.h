#pragma once

#include <juce_core/juce_core.h>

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

/** Moves a refused file out of the way, beside itself, as "<name>.bad-<date>-<time>", so that nothing the
    user had is lost and the next save starts afresh. Never deletes or replaces anything; true when the name
    is free now. */
bool setAsideSettingsFile (const juce::File& file);

/** What a name points at on disk: every save replaces the file by a rename, so another process's save
    shows as a change here. */
struct FileStamp
{
    bool exists = false;
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = 0, modifiedNs = 0, changedNs = 0;

    bool operator== (const FileStamp& other) const;
    bool operator!= (const FileStamp& other) const { return ! operator== (other); }
};

FileStamp stampOf (const juce::File& file);
} // namespace plexa::ui::detail

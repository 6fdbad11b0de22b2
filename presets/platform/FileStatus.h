#pragma once

#include <cstdint>
#include <string>

namespace kalder::presets::platform
{

enum class FileKind
{
    missing, // nothing there, or nothing that can be looked at
    regular,
    folder,
    link, // only when links are not followed
    other, // FIFO, device, socket...
};

// What a path names. Two paths name the same file when volume and fileId
// agree: the device and inode on POSIX, the volume serial number and file
// index on Windows (where stat's inode is always 0).
struct FileStatus
{
    FileKind kind = FileKind::missing;
    std::uint64_t volume = 0, fileId = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0, changedNs = 0; // changed: any change to the entry, a rename included
};

FileStatus statusOf (const std::string& path, bool followLinks);

// Makes one folder; an existing one is fine. It gets the usual permissions
// (0777 less the user's mask on POSIX, its parent's inherited ACL on Windows).
void makeFolder (const std::string& path);

enum class ChangeOutcome
{
    done,
    missing, // nothing was there to remove or rename
    failed,
};

ChangeOutcome removeFile (const std::string& path);

// Renames a file or a link itself, never what a link names. On POSIX an
// existing target is replaced; Windows never replaces one.
ChangeOutcome renamePath (const std::string& from, const std::string& to);

// The path with its last component spelled as the folder holds it: on a
// case-insensitive volume "FOO.kdpreset" may reach "foo.kdpreset". POSIX
// returns the path as it is.
std::string spelledOnDisk (const std::string& path);

// The file a link finally leads to, as a full path; false when it cannot be
// resolved (a dangling link, a loop).
bool resolveLinks (const std::string& path, std::string& out);

} // namespace kalder::presets::platform

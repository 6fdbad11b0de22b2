#pragma once

#include <cstdint>
#include <string>

namespace kalder::presets::platform
{

// A lock file that processes take in turn: opened (and created when missing)
// never through a link and never blocking, refused when it is anything but a
// regular file of the user's own. Locks belong to the open file, not the
// process, so two holders in one process exclude each other too; closing
// drops the lock, and so does the process's end.
//
// POSIX: an open-file-description record lock (fcntl) on the whole file, a
// new file private to the user. Windows: LockFileEx on the open handle; the
// file takes the permissions of its folder, which in the user's profile is
// theirs alone, and ownership is not checked.
class LockFile
{
public:
    enum class Attempt
    {
        held,
        busy,        // another holder has it: try again later
        interrupted, // try again at once
        failed,
    };

    LockFile() = default;
    ~LockFile();
    LockFile (const LockFile&) = delete;
    LockFile& operator= (const LockFile&) = delete;

    // False, with the reason in a few words, when the file cannot be used.
    bool open (const std::string& path, std::string& problem);
    bool isOpen() const noexcept { return handle != -1; }

    Attempt tryLock();

    // Drops the lock (when held) and the file.
    void close();

private:
    std::intptr_t handle = -1;
};

} // namespace kalder::presets::platform

#include "presets/platform/AtomicFileWrite.h"

#include "presets/platform/FileStatus.h"
#include "presets/platform/NativePath.h"

#include <algorithm>
#include <atomic>

#if defined(_WIN32)
 #include "presets/platform/WindowsHeaders.h"
#else
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kalder::presets::platform
{
namespace
{
constexpr int kMaxNameAttempts = 64;
constexpr std::size_t kMaxWriteBytes = 1048576;

std::atomic<unsigned long> nextSequence { 0 };
} // namespace

#if defined(_WIN32)

namespace
{
HANDLE native (std::intptr_t handle) { return reinterpret_cast<HANDLE> (handle); }

bool writeAll (HANDLE file, const std::string& text)
{
    for (std::size_t written = 0; written < text.size();)
    {
        const auto piece = static_cast<DWORD> (std::min (kMaxWriteBytes, text.size() - written));
        DWORD result = 0;
        if (! ::WriteFile (file, text.data() + written, piece, &result, nullptr) || result == 0)
            return false;
        written += result;
    }
    return true;
}

bool isNameTaken (DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }
} // namespace

AtomicTempFile::AtomicTempFile (const std::string& targetPath)
{
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt)
    {
        auto candidate = targetPath + ".tmp-" + std::to_string (::GetCurrentProcessId()) + "-" + std::to_string (nextSequence++);
        std::wstring wide;
        if (! toWide (candidate, wide))
            return;
        // CREATE_NEW is the exclusive create; a handle made without security
        // attributes is never inherited by a child process.
        const auto file = ::CreateFileW (wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
        {
            handle = reinterpret_cast<std::intptr_t> (file);
            tempPath = std::move (candidate);
            return;
        }
        if (! isNameTaken (::GetLastError()))
            return;
    }
}

AtomicTempFile::~AtomicTempFile()
{
    if (handle != -1)
        ::CloseHandle (native (handle));
    if (! tempPath.empty())
        removeFile (tempPath);
}

bool AtomicTempFile::writeAndClose (const std::string& text)
{
    if (handle == -1)
        return false;
    const bool stored = writeAll (native (handle), text) && ::FlushFileBuffers (native (handle));
    const bool closed = ::CloseHandle (native (handle)) != 0;
    handle = -1;
    return stored && closed;
}

WriteOutcome moveIntoPlaceReplacing (AtomicTempFile& temp, const std::string& target)
{
    std::wstring wideTemp, wideTarget;
    if (! toWide (temp.path(), wideTemp) || ! toWide (target, wideTarget))
        return WriteOutcome::failed;

    // ReplaceFileW keeps the replaced file's security and attributes, as the
    // POSIX side keeps its mode. When it cannot (the target went away, or it
    // is not a plain file) a replacing move still does the job in one step.
    if (statusOf (target, true).kind == FileKind::regular
        && ::ReplaceFileW (wideTarget.c_str(), wideTemp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                           nullptr, nullptr))
    {
        temp.release();
        return WriteOutcome::written;
    }

    if (! ::MoveFileExW (wideTemp.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return WriteOutcome::failed;
    temp.release();
    return WriteOutcome::written;
}

WriteOutcome moveIntoPlaceKeepingExisting (AtomicTempFile& temp, const std::string& target)
{
    std::wstring wideTemp, wideTarget;
    if (! toWide (temp.path(), wideTemp) || ! toWide (target, wideTarget))
        return WriteOutcome::failed;

    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name, in
    // any letter case on a case-insensitive volume.
    if (::MoveFileExW (wideTemp.c_str(), wideTarget.c_str(), MOVEFILE_WRITE_THROUGH))
    {
        temp.release();
        return WriteOutcome::written;
    }
    return isNameTaken (::GetLastError()) ? WriteOutcome::targetExists : WriteOutcome::failed;
}

// The moves above are written through; a folder cannot be flushed on its own.
void syncFolder (const std::string&) {}

#else

namespace
{
bool writeAll (int fd, const std::string& text)
{
    for (std::size_t written = 0; written < text.size();)
    {
        const auto piece = std::min (kMaxWriteBytes, text.size() - written);
        const auto result = ::write (fd, text.data() + written, piece);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += std::size_t (result);
    }
    return true;
}

// Some file systems cannot sync (EINVAL, ENOTSUP); there is nothing more to do
// on them, so only a real I/O failure counts.
bool syncToDisk (int fd)
{
    while (::fsync (fd) != 0)
    {
        if (errno == EINTR)
            continue;
        return errno == EINVAL || errno == ENOTSUP;
    }
    return true;
}
} // namespace

AtomicTempFile::AtomicTempFile (const std::string& targetPath)
{
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt)
    {
        auto candidate = targetPath + ".tmp-" + std::to_string (::getpid()) + "-" + std::to_string (nextSequence++);
        const int fd = ::open (candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            handle = fd;
            tempPath = std::move (candidate);
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

AtomicTempFile::~AtomicTempFile()
{
    if (handle != -1)
        ::close (static_cast<int> (handle));
    if (! tempPath.empty())
        ::unlink (tempPath.c_str());
}

bool AtomicTempFile::writeAndClose (const std::string& text)
{
    if (handle == -1)
        return false;
    const int fd = static_cast<int> (handle);
    const bool stored = writeAll (fd, text) && syncToDisk (fd);
    const bool closed = ::close (fd) == 0;
    handle = -1;
    return stored && closed;
}

// A hard link fails on an existing name instead of replacing it. File systems
// without hard links get the kernel's no-replace rename where there is one.
WriteOutcome moveIntoPlaceKeepingExisting (AtomicTempFile& temp, const std::string& target)
{
    if (::link (temp.path().c_str(), target.c_str()) == 0)
    {
        ::unlink (temp.path().c_str());
        temp.release();
        return WriteOutcome::written;
    }
    if (errno == EEXIST)
        return WriteOutcome::targetExists;
 #if defined(__linux__) && defined(RENAME_NOREPLACE)
    const bool linkingUnsupported = errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK
                                    || errno == ENOSYS || errno == EXDEV;
    if (linkingUnsupported)
    {
        if (::renameat2 (AT_FDCWD, temp.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        {
            temp.release();
            return WriteOutcome::written;
        }
        if (errno == EEXIST)
            return WriteOutcome::targetExists;
    }
 #endif
    return WriteOutcome::failed;
}

WriteOutcome moveIntoPlaceReplacing (AtomicTempFile& temp, const std::string& target)
{
    struct stat old {};
    if (::stat (target.c_str(), &old) == 0 && S_ISREG (old.st_mode))
        ::chmod (temp.path().c_str(), old.st_mode & 0777);

    if (::rename (temp.path().c_str(), target.c_str()) != 0)
        return WriteOutcome::failed;
    temp.release();
    return WriteOutcome::written;
}

void syncFolder (const std::string& folder)
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (::fsync (fd) != 0 && errno == EINTR) {}
    ::close (fd);
}

#endif

} // namespace kalder::presets::platform

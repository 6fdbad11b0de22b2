/*
 * Opens a file for reading and reports, from the open handle, what it is and how large, with a
 * Windows and a POSIX branch. open sorts failures into missing and failed. status fills kind,
 * volume, fileId and size from the handle, or returns the defaults (kind missing) when nothing is
 * open or the query fails; the time fields stay 0. read returns a count or -1. handle is -1 until
 * open succeeds, and the destructor closes it.
 */
#include "presets/platform/ReadOnlyFile.h"

#include "presets/platform/NativePath.h"

#include <algorithm>

#if defined(_WIN32)
 #include "presets/platform/WindowsHeaders.h"
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kalder::presets::platform
{

#if defined(_WIN32)

namespace
{
HANDLE native (std::intptr_t handle) { return reinterpret_cast<HANDLE> (handle); }
} // namespace

ReadOnlyFile::~ReadOnlyFile()
{
    if (handle != -1)
        ::CloseHandle (native (handle));
}

ReadOnlyFile::Opened ReadOnlyFile::open (const std::string& path)
{
    std::wstring wide;
    // toWide accepts "", so an empty path is refused here first.
    if (path.empty() || ! toWide (path, wide))
        return Opened::failed;
    // Shared for writing and deleting too: a reader never stands in the way of a save.
    const auto file = ::CreateFileW (wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const auto error = ::GetLastError();
        // A missing parent folder also counts as missing.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Opened::missing : Opened::failed;
    }
    handle = reinterpret_cast<std::intptr_t> (file);
    return Opened::ok;
}

FileStatus ReadOnlyFile::status() const
{
    FileStatus status;
    BY_HANDLE_FILE_INFORMATION info {};
    if (handle == -1 || ! ::GetFileInformationByHandle (native (handle), &info))
        return status;
    status.volume = info.dwVolumeSerialNumber;
    // Index and size are each put together from two 32-bit halves.
    status.fileId = (static_cast<std::uint64_t> (info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.size = static_cast<std::int64_t> ((static_cast<std::uint64_t> (info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    const bool isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The folder attribute is checked first. Otherwise a disk file is regular, and a pipe or
    // device is other.
    status.kind = isFolder ? FileKind::folder : ::GetFileType (native (handle)) == FILE_TYPE_DISK ? FileKind::regular : FileKind::other;
    return status;
}

std::int64_t ReadOnlyFile::read (char* buffer, std::size_t bytes)
{
    DWORD got = 0;
    // ReadFile takes a DWORD count, so at most 2^30 bytes are asked for per call; the caller reads
    // again for the rest.
    const auto wanted = static_cast<DWORD> (std::min<std::size_t> (bytes, 1u << 30));
    if (handle == -1 || ! ::ReadFile (native (handle), buffer, wanted, &got, nullptr))
        return -1;
    return got;
}

#else

ReadOnlyFile::~ReadOnlyFile()
{
    if (handle >= 0)
        ::close (static_cast<int> (handle));
}

ReadOnlyFile::Opened ReadOnlyFile::open (const std::string& path)
{
    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Opened::missing : Opened::failed;
    handle = fd;
    return Opened::ok;
}

FileStatus ReadOnlyFile::status() const
{
    FileStatus status;
    struct stat info {};
    if (handle < 0 || ::fstat (static_cast<int> (handle), &info) != 0)
        return status;
    // A folder opens with O_RDONLY, so it is told apart here, not at open.
    status.kind = S_ISREG (info.st_mode) ? FileKind::regular : S_ISDIR (info.st_mode) ? FileKind::folder : FileKind::other;
    status.volume = static_cast<std::uint64_t> (info.st_dev);
    status.fileId = static_cast<std::uint64_t> (info.st_ino);
    status.size = static_cast<std::int64_t> (info.st_size);
    return status;
}

std::int64_t ReadOnlyFile::read (char* buffer, std::size_t bytes)
{
    if (handle < 0)
        return -1;
    for (;;)
    {
        const auto got = ::read (static_cast<int> (handle), buffer, bytes);
        // An EAGAIN from a non-blocking FIFO or device with no data comes back as -1, like any
        // other error.
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

#endif

} // namespace kalder::presets::platform

/*
 * Opens a lock file and tries for an exclusive lock on all of it without waiting, with one branch
 * per platform. open first closes whatever this object already holds, creates the file when
 * missing, and refuses anything that is not a regular file, giving a short lowercase reason.
 * tryLock makes exactly one attempt and reports held, busy, interrupted or failed; any retry is
 * the caller's job. handle is -1 whenever no file is open, and close and the destructor drop the
 * lock and the file together.
 */
#include "presets/platform/LockFile.h"

#include "presets/platform/FileStatus.h"
#include "presets/platform/NativePath.h"

#if defined(_WIN32)
 #include "presets/platform/WindowsHeaders.h"
#else
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <cctype>

namespace kalder::presets::platform
{
namespace
{
// Each byte passes through unsigned char, so bytes above 127 never reach std::tolower as negative
// values.
std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}
} // namespace

LockFile::~LockFile() { close(); }

#if defined(_WIN32)

namespace
{
HANDLE native (std::intptr_t handle) { return reinterpret_cast<HANDLE> (handle); }

// The system's text for a Windows error code, lowercased, with trailing line breaks and full stops
// trimmed: a message ending in ".\r\n" loses all three characters. When no text is found the
// result is "error " and the number.
std::string describe (DWORD error)
{
    wchar_t* text = nullptr;
    const auto length = ::FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          error, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
    std::string described = length > 0 ? fromWide (std::wstring_view (text, length)) : "error " + std::to_string (error);
    ::LocalFree (text);
    while (! described.empty() && (described.back() == '\n' || described.back() == '\r' || described.back() == '.'))
        described.pop_back();
    return lowerCase (described);
}
} // namespace

bool LockFile::open (const std::string& path, std::string& problem)
{
    // Opening again first drops any lock held through an earlier file, so one object never keeps
    // two.
    close();
    problem.clear();
    std::wstring wide;
    // toWide accepts "" and gives an empty result, so the empty check is what refuses an empty
    // path.
    if (! toWide (path, wide) || wide.empty())
    {
        problem = "its name cannot be a file name";
        return false;
    }

    // Never through a link: a reparse point is opened as itself and refused below.
    const auto file = ::CreateFileW (wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const auto error = ::GetLastError();
        // A folder gets its own reason before the system's message is used.
        problem = statusOf (path, false).kind == FileKind::folder ? "it is a folder" : describe (error);
        return false;
    }

    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = ::GetFileInformationByHandle (file, &info) != 0;
    // The checks run on the open handle, not the path. A folder, a reparse point, or a handle that
    // is not a disk file (a pipe, a console) is closed and refused. When the query fails, the
    // reason is "it is not a regular file".
    if (! known || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0
        || ::GetFileType (file) != FILE_TYPE_DISK)
    {
        problem = known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? "it is a link" : "it is not a regular file";
        ::CloseHandle (file);
        return false;
    }

    handle = reinterpret_cast<std::intptr_t> (file);
    return true;
}

LockFile::Attempt LockFile::tryLock()
{
    if (handle == -1)
        return Attempt::failed;
    // A zeroed OVERLAPPED starts the range at offset 0. MAXDWORD for both halves of the length
    // covers the whole file and any size it can grow to.
    OVERLAPPED whole {};
    if (::LockFileEx (native (handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return Attempt::held;
    const auto error = ::GetLastError();
    // With LOCKFILE_FAIL_IMMEDIATELY, a range another handle holds comes back as
    // ERROR_LOCK_VIOLATION.
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Attempt::busy : Attempt::failed;
}

void LockFile::close()
{
    // Closing the handle drops its lock.
    if (handle != -1)
        ::CloseHandle (native (handle));
    handle = -1;
}

#else

bool LockFile::open (const std::string& path, std::string& problem)
{
    close();
    problem.clear();

    // Never through a link, never blocking on a FIFO, private to the user when made.
    const int fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        // O_NOFOLLOW turns a link in the last component into ELOOP. O_RDWR on a folder gives
        // EISDIR.
        problem = errno == ELOOP ? "it is a link" : errno == EISDIR ? "it is a folder" : lowerCase (std::strerror (errno));
        return false;
    }

    struct stat info {};
    // fstat reads the descriptor, so the file checked is the file that was opened. The owner is
    // compared with the effective user.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
    {
        // When fstat fails, info stays zeroed, so S_ISREG is false and the reason is "it is not a
        // regular file".
        problem = S_ISREG (info.st_mode) ? "it belongs to another user" : "it is not a regular file";
        ::close (fd);
        return false;
    }

    handle = fd;
    return true;
}

LockFile::Attempt LockFile::tryLock()
{
    if (handle == -1)
        return Attempt::failed;

    // The zeroed l_start and l_len lock from offset 0 to any end the file may reach.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
 #ifdef F_OFD_SETLK
    constexpr int setLock = F_OFD_SETLK;
 #else
    // Without F_OFD_SETLK, a classic F_SETLK lock belongs to the process, not to the open file.
    constexpr int setLock = F_SETLK;
 #endif

    if (::fcntl (static_cast<int> (handle), setLock, &whole) == 0)
        return Attempt::held;
    const auto error = errno;
    if (error == EINTR)
        return Attempt::interrupted;
    // POSIX lets a refused lock report either EAGAIN or EACCES, so both count as busy.
    return error == EAGAIN || error == EACCES ? Attempt::busy : Attempt::failed;
}

void LockFile::close()
{
    // Closing the only descriptor of the description drops its lock.
    if (handle != -1)
        ::close (static_cast<int> (handle));
    handle = -1;
}

#endif

} // namespace kalder::presets::platform

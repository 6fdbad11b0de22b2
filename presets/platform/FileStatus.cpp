/*
 * Provides the file-system queries and changes the preset code uses, with separate Windows and
 * POSIX implementations of the same functions. statusOf reports an entry's kind, identity, size
 * and times, either following links or describing the link itself, and leaves a default FileStatus
 * when nothing can be learned. The rest remove, rename and create entries, report whether a failed
 * change met a missing name, and recover a path's stored spelling or its fully resolved form. The
 * Windows side converts every path to UTF-16 first and treats a failed conversion like a failed
 * call.
 */
#include "presets/platform/FileStatus.h"

#include "presets/platform/NativePath.h"

#if defined(_WIN32)
 #include "presets/platform/WindowsHeaders.h"
 #include <winioctl.h>
#else
 #include <cerrno>
 #include <climits>
 #include <cstdio>
 #include <cstdlib>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kalder::presets::platform
{

#if defined(_WIN32)

namespace
{
// FILETIME counts 100 ns steps.
std::int64_t nanoseconds (const LARGE_INTEGER& time) { return static_cast<std::int64_t> (time.QuadPart) * 100; }
// The two 32-bit halves form one 64-bit count of 100 ns steps, scaled to nanoseconds.
std::int64_t nanoseconds (const FILETIME& time)
{
    return static_cast<std::int64_t> ((static_cast<std::uint64_t> (time.dwHighDateTime) << 32) | time.dwLowDateTime) * 100;
}

// Closes the handle on every return path. Copying is deleted so a handle is never closed twice.
class Handle
{
public:
    explicit Handle (HANDLE h) noexcept : handle (h) {}
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle (handle);
    }
    Handle (const Handle&) = delete;
    Handle& operator= (const Handle&) = delete;
    HANDLE get() const noexcept { return handle; }
    bool valid() const noexcept { return handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle;
};

// Only symbolic links and junctions count as links; other reparse points are classified by their
// attributes like ordinary entries.
bool isLinkTag (DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }
} // namespace

FileStatus statusOf (const std::string& path, bool followLinks)
{
    FileStatus status;
    std::wstring wide;
    if (path.empty() || ! toWide (path, wide))
        return status;

    // Attributes only: no share mode refuses this, so a file another program
    // holds open still shows as what it is.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened at all. Without it, folders
    // would fall into the failure branch.
    const Handle file (::CreateFileW (wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, flags, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (! file.valid() || ! ::GetFileInformationByHandle (file.get(), &info))
    {
        // Something is there that cannot be opened (a name in use by the system): it is not ours to touch.
        if (::GetFileAttributesW (wide.c_str()) != INVALID_FILE_ATTRIBUTES)
            status.kind = FileKind::other;
        return status;
    }

    // Volume serial and file index together identify the file, as device and inode do on the POSIX
    // side.
    status.volume = info.dwVolumeSerialNumber;
    status.fileId = (static_cast<std::uint64_t> (info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.size = static_cast<std::int64_t> ((static_cast<std::uint64_t> (info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    status.modifiedNs = nanoseconds (info.ftLastWriteTime);
    // Last write time stands in when the change time cannot be read.
    status.changedNs = status.modifiedNs;
    FILE_BASIC_INFO basic {};
    if (::GetFileInformationByHandleEx (file.get(), FileBasicInfo, &basic, sizeof (basic)))
        status.changedNs = nanoseconds (basic.ChangeTime);

    FILE_ATTRIBUTE_TAG_INFO tag {};
    // The order matters. A link is reported only when links are not followed. Folders are decided
    // by attribute. GetFileType separates pipes and character devices, which become other, from
    // disk files.
    if (! followLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
        && ::GetFileInformationByHandleEx (file.get(), FileAttributeTagInfo, &tag, sizeof (tag)) && isLinkTag (tag.ReparseTag))
        status.kind = FileKind::link;
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        status.kind = FileKind::folder;
    else if (::GetFileType (file.get()) != FILE_TYPE_DISK)
        status.kind = FileKind::other;
    else
        status.kind = FileKind::regular;
    return status;
}

// The result is ignored, so an existing folder and a failed creation look the same to the caller.
void makeFolder (const std::string& path)
{
    std::wstring wide;
    if (toWide (path, wide) && ! wide.empty())
        ::CreateDirectoryW (wide.c_str(), nullptr);
}

ChangeOutcome removeFile (const std::string& path)
{
    std::wstring wide;
    if (path.empty() || ! toWide (path, wide))
        return ChangeOutcome::failed;
    // A name or folder that is not found is reported as missing, apart from other failures.
    if (::DeleteFileW (wide.c_str()))
        return ChangeOutcome::done;
    const auto error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ChangeOutcome::missing : ChangeOutcome::failed;
}

ChangeOutcome renamePath (const std::string& from, const std::string& to)
{
    std::wstring wideFrom, wideTo;
    if (from.empty() || to.empty() || ! toWide (from, wideFrom) || ! toWide (to, wideTo))
        return ChangeOutcome::failed;
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes this fail, whereas std::rename on
    // the POSIX side replaces it.
    if (::MoveFileExW (wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH))
        return ChangeOutcome::done;
    const auto error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ChangeOutcome::missing : ChangeOutcome::failed;
}

std::string spelledOnDisk (const std::string& path)
{
    std::wstring wide;
    // Wildcards are refused because FindFirstFileExW would treat them as a pattern and could
    // return a different file's name.
    if (path.empty() || ! toWide (path, wide) || wide.find_first_of (L"*?") != std::wstring::npos)
        return path;
    WIN32_FIND_DATAW found {};
    const auto search = ::FindFirstFileExW (wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return path;
    ::FindClose (search);
    // Only the last component takes the stored spelling; the folder part stays as given. Example:
    // C:\P\lead stored as Lead gives C:\P\Lead.
    const auto slash = path.find_last_of (pathSeparators());
    const auto stored = fromWide (found.cFileName);
    if (stored.empty())
        return path;
    return slash == std::string::npos ? stored : path.substr (0, slash + 1) + stored;
}

bool resolveLinks (const std::string& path, std::string& out)
{
    out.clear();
    std::wstring wide;
    if (path.empty() || ! toWide (path, wide))
        return false;
    const Handle file (::CreateFileW (wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (! file.valid())
        return false;

    // Too small a buffer makes the call return the size needed including the terminator. The loop
    // then grows the buffer and retries. On success the returned length excludes the terminator,
    // so it is smaller than the buffer.
    std::wstring resolved (MAX_PATH, L'\0');
    for (;;)
    {
        const auto length = ::GetFinalPathNameByHandleW (file.get(), resolved.data(), static_cast<DWORD> (resolved.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return false;
        if (length < resolved.size())
        {
            resolved.resize (length);
            break;
        }
        resolved.resize (length + 1);
    }

    // The answer carries the \\?\ prefix; a drive path reads better without it.
    constexpr std::wstring_view longPrefix = L"\\\\?\\", uncPrefix = L"\\\\?\\UNC\\";
    // The UNC form is tested first because it begins with the shorter prefix. For example,
    // \\?\UNC\srv\share becomes \\srv\share.
    if (resolved.compare (0, uncPrefix.size(), uncPrefix) == 0)
        resolved = L"\\\\" + resolved.substr (uncPrefix.size());
    else if (resolved.compare (0, longPrefix.size(), longPrefix) == 0)
        resolved = resolved.substr (longPrefix.size());
    out = fromWide (resolved);
    return ! out.empty();
}

#else

namespace
{
// Whole seconds scaled to nanoseconds plus the nanosecond part.
std::int64_t nanoseconds (const timespec& time) { return static_cast<std::int64_t> (time.tv_sec) * 1000000000 + time.tv_nsec; }

const timespec& modificationTimeOf (const struct stat& info)
{
 #if defined(__APPLE__)
    return info.st_mtimespec;
 #else
    return info.st_mtim;
 #endif
}

const timespec& changeTimeOf (const struct stat& info)
{
 #if defined(__APPLE__)
    return info.st_ctimespec;
 #else
    return info.st_ctim;
 #endif
}

FileKind kindOf (mode_t mode)
{
    if (S_ISREG (mode))
        return FileKind::regular;
    if (S_ISDIR (mode))
        return FileKind::folder;
    if (S_ISLNK (mode))
        return FileKind::link;
    return FileKind::other;
}
} // namespace

// lstat describes a link itself, so FileKind::link can only appear when followLinks is false.
FileStatus statusOf (const std::string& path, bool followLinks)
{
    FileStatus status;
    struct stat info {};
    if ((followLinks ? ::stat (path.c_str(), &info) : ::lstat (path.c_str(), &info)) != 0)
        return status;
    status.kind = kindOf (info.st_mode);
    status.volume = static_cast<std::uint64_t> (info.st_dev);
    status.fileId = static_cast<std::uint64_t> (info.st_ino);
    status.size = static_cast<std::int64_t> (info.st_size);
    status.modifiedNs = nanoseconds (modificationTimeOf (info));
    status.changedNs = nanoseconds (changeTimeOf (info));
    return status;
}

// The 0777 mode is reduced by the process umask. An existing folder or other failure is ignored.
void makeFolder (const std::string& path) { ::mkdir (path.c_str(), 0777); }

ChangeOutcome removeFile (const std::string& path)
{
    if (::unlink (path.c_str()) == 0)
        return ChangeOutcome::done;
    // Only ENOENT maps to missing; every other errno is a failure.
    return errno == ENOENT ? ChangeOutcome::missing : ChangeOutcome::failed;
}

ChangeOutcome renamePath (const std::string& from, const std::string& to)
{
    if (std::rename (from.c_str(), to.c_str()) == 0)
        return ChangeOutcome::done;
    return errno == ENOENT ? ChangeOutcome::missing : ChangeOutcome::failed;
}

// POSIX paths are used exactly as spelled, so the input comes back unchanged.
std::string spelledOnDisk (const std::string& path) { return path; }

bool resolveLinks (const std::string& path, std::string& out)
{
    out.clear();
    // realpath resolves every link, "." and ".." and fails when any part of the path does not
    // exist.
    char resolved[PATH_MAX];
    if (::realpath (path.c_str(), resolved) == nullptr)
        return false;
    out = resolved;
    return true;
}

#endif

} // namespace kalder::presets::platform

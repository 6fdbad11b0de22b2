#include "presets/platform/FolderLock.h"

#include "presets/FilePaths.h"
#include "presets/platform/NativePath.h"

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace kalder::presets::platform
{

#if defined(_WIN32)

namespace
{
constexpr DWORD kWaitMs = 5000;
constexpr DWORD kRetryMs = 5;
} // namespace

FolderLock::FolderLock (const std::string& folder, bool createFolder)
{
    if (createFolder)
        createFolders (folder);

    std::wstring wide;
    if (! toWide (folder, wide) || wide.empty())
        return;

    // A handle that asks for DELETE but lets others read and write: a second
    // lock wants DELETE too, which this one does not share, so it waits; a
    // listing or a file opened inside asks for neither and goes ahead.
    for (const auto start = ::GetTickCount64();;)
    {
        const auto folderHandle = ::CreateFileW (wide.c_str(), DELETE | FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folderHandle != INVALID_HANDLE_VALUE)
        {
            handle = reinterpret_cast<std::intptr_t> (folderHandle);
            return;
        }
        if (::GetLastError() != ERROR_SHARING_VIOLATION || ::GetTickCount64() - start >= kWaitMs)
            return;
        ::Sleep (kRetryMs);
    }
}

FolderLock::~FolderLock()
{
    if (handle != -1)
        ::CloseHandle (reinterpret_cast<HANDLE> (handle));
}

#else

FolderLock::FolderLock (const std::string& folder, bool createFolder)
{
    if (createFolder)
        createFolders (folder);

    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;

    while (::flock (fd, LOCK_EX) != 0)
    {
        if (errno == EINTR)
            continue;
        // A file system without locks: go on unlocked rather than not at all.
        ::close (fd);
        return;
    }
    handle = fd;
}

FolderLock::~FolderLock()
{
    if (handle != -1)
        ::close (static_cast<int> (handle)); // releases the lock
}

#endif

} // namespace kalder::presets::platform

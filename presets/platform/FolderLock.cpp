#include "presets/platform/FolderLock.h"

#include "presets/FilePaths.h"
#include "presets/platform/FileStatus.h"

#if defined(_WIN32)
 #include "presets/platform/WindowsHeaders.h"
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
constexpr DWORD kWaitMs = 10000;

// The folder's identity, not its spelling: "C:\Presets", "c:/presets" and a
// short 8.3 name all reach the same mutex.
bool mutexNameFor (const std::string& folder, std::wstring& name)
{
    const auto status = statusOf (folder, true);
    if (status.kind != FileKind::folder)
        return false;
    name = L"Local\\kalder-presets-" + std::to_wstring (status.volume) + L"-" + std::to_wstring (status.fileId);
    return true;
}
} // namespace

FolderLock::FolderLock (const std::string& folder, bool createFolder)
{
    if (createFolder)
        createFolders (folder);

    std::wstring name;
    if (! mutexNameFor (folder, name))
        return;
    const auto mutex = ::CreateMutexW (nullptr, FALSE, name.c_str());
    if (mutex == nullptr)
        return;

    // An abandoned mutex (its holder died) is handed over owned.
    const auto waited = ::WaitForSingleObject (mutex, kWaitMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
    {
        ::CloseHandle (mutex);
        return;
    }
    handle = reinterpret_cast<std::intptr_t> (mutex);
}

FolderLock::~FolderLock()
{
    if (handle == -1)
        return;
    ::ReleaseMutex (reinterpret_cast<HANDLE> (handle));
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

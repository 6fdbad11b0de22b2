#include "presets/FolderLock.h"

#include "presets/FilePaths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kalder::presets
{

FolderLock::FolderLock (const std::string& folder, bool createFolder)
{
    if (createFolder)
        createFolders (folder);

    fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;

    while (::flock (fd, LOCK_EX) != 0)
    {
        if (errno == EINTR)
            continue;
        // A file system without locks: go on unlocked rather than not at all.
        ::close (fd);
        fd = -1;
        return;
    }
}

FolderLock::~FolderLock()
{
    if (fd >= 0)
        ::close (fd); // releases the lock
}

} // namespace kalder::presets

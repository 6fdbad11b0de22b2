#include "presets/AtomicFileWriter.h"

#include "presets/AtomicTempFile.h"
#include "presets/FilePaths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalder::presets
{
namespace
{
// Makes the new directory entry itself durable.
void syncFolder (const std::string& folder)
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (::fsync (fd) != 0 && errno == EINTR) {}
    ::close (fd);
}

// Puts the temporary file at the target only when nothing is there: a hard
// link fails on an existing name instead of replacing it. File systems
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
    // A file replaced keeps who may read it: a private file stays private.
    struct stat old {};
    if (::stat (target.c_str(), &old) == 0 && S_ISREG (old.st_mode))
        ::chmod (temp.path().c_str(), old.st_mode & 0777);

    if (::rename (temp.path().c_str(), target.c_str()) != 0)
        return WriteOutcome::failed;
    temp.release();
    return WriteOutcome::written;
}
} // namespace

WriteOutcome writeTextFileAtomic (const std::string& path, const std::string& text, WriteMode mode)
{
    std::string target;
    if (! detail::toFsPath (path, target))
        return WriteOutcome::failed;

    const auto folder = parentFolderOf (target);
    createFolders (folder);

    AtomicTempFile temp (target);
    if (! temp.isOpen() || ! temp.writeAndClose (text))
        return WriteOutcome::failed;

    const auto outcome = mode == WriteMode::keepExisting ? moveIntoPlaceKeepingExisting (temp, target)
                                                         : moveIntoPlaceReplacing (temp, target);
    if (outcome == WriteOutcome::written)
        syncFolder (folder);
    return outcome;
}

} // namespace kalder::presets

/*
 * Opens a freshly named file beside the target, then writes, syncs and closes it; the destructor
 * closes a still-open descriptor and unlinks the temporary path if one was made.
 */
#include "presets/AtomicTempFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kalder::presets
{
namespace
{
// Only EEXIST collisions retry; 64 of them, or any other open error, leave fd at -1.
constexpr int kMaxNameAttempts = 64;
constexpr std::size_t kMaxWriteBytes = 1048576;

// Atomic, so temp files made at once on different threads get different suffixes.
std::atomic<unsigned long> nextSequence { 0 };

bool writeAll (int fd, const std::string& text)
{
    for (std::size_t written = 0; written < text.size();)
    {
        const auto piece = std::min (kMaxWriteBytes, text.size() - written);
        const auto result = ::write (fd, text.data() + written, piece);
        // An interrupted write is retried; a zero return or any other error aborts.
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
        fd = ::open (candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            tempPath = std::move (candidate);
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

AtomicTempFile::~AtomicTempFile()
{
    if (fd >= 0)
        ::close (fd);
    if (! tempPath.empty())
        ::unlink (tempPath.c_str());
}

bool AtomicTempFile::writeAndClose (const std::string& text)
{
    if (fd < 0)
        return false;
    const bool stored = writeAll (fd, text) && syncToDisk (fd);
    // The descriptor is closed and reset even after a failed write, so the destructor won't close
    // it again; a close error also counts as failure.
    const bool closed = ::close (fd) == 0;
    fd = -1;
    return stored && closed;
}

} // namespace kalder::presets

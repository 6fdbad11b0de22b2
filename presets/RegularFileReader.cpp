#include "presets/RegularFileReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalder::presets
{
namespace
{
class Descriptor
{
public:
    explicit Descriptor (int fd) noexcept : fd (fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int get() const noexcept { return fd; }

private:
    int fd;
};

// Reads until wanted bytes arrived or the file ends; false on a read error.
// Grows the buffer as data arrives, so a small file costs a small buffer.
bool readUpTo (int fd, std::size_t wanted, std::string& out)
{
    constexpr std::size_t kChunkBytes = 65536;
    out.clear();
    std::size_t filled = 0;
    while (filled < wanted)
    {
        out.resize (filled + std::min (kChunkBytes, wanted - filled));
        const auto got = ::read (fd, out.data() + filled, out.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            out.clear();
            return false;
        }
        if (got == 0)
            break;
        filled += std::size_t (got);
    }
    out.resize (filled);
    return true;
}

FileReadStatus read (const std::string& path, std::size_t maxBytes, bool wantWholeFile, std::string& out)
{
    out.clear();

    // A path that is plainly not a regular file is never opened: opening some
    // devices has effects of its own.
    struct stat info {};
    if (::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return FileReadStatus::notRegularFile;

    const Descriptor file (::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ENOENT ? FileReadStatus::notRegularFile : FileReadStatus::cannotRead;

    // The name may have been swapped for something else since the stat above.
    if (::fstat (file.get(), &info) != 0)
        return FileReadStatus::cannotRead;
    if (! S_ISREG (info.st_mode))
        return FileReadStatus::notRegularFile;

    if (wantWholeFile && info.st_size > static_cast<off_t> (maxBytes))
        return FileReadStatus::tooLarge;

    const auto wanted = wantWholeFile ? maxBytes + 1 : maxBytes;
    if (! readUpTo (file.get(), wanted, out))
        return FileReadStatus::cannotRead;

    if (wantWholeFile && out.size() > maxBytes)
    {
        out.clear();
        return FileReadStatus::tooLarge;
    }
    return FileReadStatus::ok;
}
} // namespace

FileReadStatus readRegularFile (const std::string& path, std::size_t maxBytes, std::string& out)
{
    return read (path, maxBytes, true, out);
}

FileReadStatus readRegularFilePrefix (const std::string& path, std::size_t maxBytes, std::string& out)
{
    return read (path, maxBytes, false, out);
}

} // namespace kalder::presets

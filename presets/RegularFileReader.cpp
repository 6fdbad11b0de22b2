#include "presets/RegularFileReader.h"

#include "presets/platform/FileStatus.h"
#include "presets/platform/ReadOnlyFile.h"

#include <algorithm>

namespace kalder::presets
{
namespace
{
using platform::FileKind;
using platform::ReadOnlyFile;

// Reads until wanted bytes arrived or the file ends; false on a read error.
// Grows the buffer as data arrives, so a small file costs a small buffer.
bool readUpTo (ReadOnlyFile& file, std::size_t wanted, std::string& out)
{
    constexpr std::size_t kChunkBytes = 65536;
    out.clear();
    std::size_t filled = 0;
    while (filled < wanted)
    {
        out.resize (filled + std::min (kChunkBytes, wanted - filled));
        const auto got = file.read (out.data() + filled, out.size() - filled);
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
    if (platform::statusOf (path, true).kind != FileKind::regular)
        return FileReadStatus::notRegularFile;

    ReadOnlyFile file;
    switch (file.open (path))
    {
        case ReadOnlyFile::Opened::ok:
            break;
        case ReadOnlyFile::Opened::missing:
            return FileReadStatus::notRegularFile;
        case ReadOnlyFile::Opened::failed:
            return FileReadStatus::cannotRead;
    }

    // The name may have been swapped for something else since the look above.
    const auto opened = file.status();
    if (opened.kind == FileKind::missing)
        return FileReadStatus::cannotRead;
    if (opened.kind != FileKind::regular)
        return FileReadStatus::notRegularFile;

    if (wantWholeFile && opened.size > static_cast<std::int64_t> (maxBytes))
        return FileReadStatus::tooLarge;

    const auto wanted = wantWholeFile ? maxBytes + 1 : maxBytes;
    if (! readUpTo (file, wanted, out))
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

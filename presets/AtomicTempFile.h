#pragma once

#include <string>

namespace kalder::presets
{

// A freshly created, exclusively owned temporary file beside a target path,
// named "<target file name>.tmp-<pid>-<sequence>". It is removed on
// destruction unless it has been moved into place.
class AtomicTempFile
{
public:
    explicit AtomicTempFile (const std::string& targetPath);
    ~AtomicTempFile();

    AtomicTempFile (const AtomicTempFile&) = delete;
    AtomicTempFile& operator= (const AtomicTempFile&) = delete;

    bool isOpen() const noexcept { return fd >= 0; }
    const std::string& path() const noexcept { return tempPath; }

    // Writes everything, then flushes it to the disk and closes the file.
    bool writeAndClose (const std::string& text);

    // The temporary file has become the target (or been linked to it).
    void release() noexcept { tempPath.clear(); }

private:
    int fd = -1;
    std::string tempPath;
};

} // namespace kalder::presets

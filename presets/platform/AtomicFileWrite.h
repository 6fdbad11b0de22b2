#pragma once

#include "presets/AtomicFileWriter.h"

#include <cstdint>
#include <string>

namespace kalder::presets::platform
{

// A freshly created, exclusively owned temporary file beside a target path,
// named "<target file name>.tmp-<pid>-<sequence>", kept from any program the
// process starts. It is removed on destruction unless it has been moved into
// place.
class AtomicTempFile
{
public:
    explicit AtomicTempFile (const std::string& targetPath);
    ~AtomicTempFile();

    AtomicTempFile (const AtomicTempFile&) = delete;
    AtomicTempFile& operator= (const AtomicTempFile&) = delete;

    bool isOpen() const noexcept { return handle != -1; }
    const std::string& path() const noexcept { return tempPath; }

    // Writes everything (binary: the bytes as they are), then flushes it to
    // the disk and closes the file.
    bool writeAndClose (const std::string& text);

    // The temporary file has become the target (or been linked to it).
    void release() noexcept { tempPath.clear(); }

private:
    std::intptr_t handle = -1;
    std::string tempPath;
};

// Moves the written temporary file over the target in one step. A regular
// file replaced keeps who may read it: a private file stays private.
WriteOutcome moveIntoPlaceReplacing (AtomicTempFile& temp, const std::string& target);

// Puts the temporary file at the target only when nothing is there, in one
// step: a name taken meanwhile by another process gives targetExists.
WriteOutcome moveIntoPlaceKeepingExisting (AtomicTempFile& temp, const std::string& target);

// Makes the new directory entry itself durable where the system needs that.
void syncFolder (const std::string& folder);

} // namespace kalder::presets::platform

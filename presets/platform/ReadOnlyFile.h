#pragma once

#include "presets/platform/FileStatus.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kalder::presets::platform
{

// A file opened for reading that never blocks the caller on open: on POSIX it
// is opened non-blocking and without becoming a controlling terminal, so a
// FIFO or device in its place answers at once; what it is can then be asked
// of the open file, which no later rename can swap.
class ReadOnlyFile
{
public:
    enum class Opened
    {
        ok,
        missing,
        failed,
    };

    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile (const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator= (const ReadOnlyFile&) = delete;

    Opened open (const std::string& path);

    // Kind and size of what was opened; kind is missing when it cannot be told.
    FileStatus status() const;

    // Bytes read (0 at the end), or -1 on an error; interrupted reads are retried.
    std::int64_t read (char* buffer, std::size_t bytes);

private:
    std::intptr_t handle = -1;
};

} // namespace kalder::presets::platform

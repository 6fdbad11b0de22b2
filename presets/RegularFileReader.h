#pragma once

#include <cstddef>
#include <string>

namespace kalder::presets
{

enum class FileReadStatus
{
    ok,
    notRegularFile, // missing, or a folder, FIFO, device...
    cannotRead,
    tooLarge,
};

// Reads a regular file without ever blocking on it: the file is opened
// non-blocking and checked on the open descriptor, so a FIFO or device that
// takes a preset's place cannot hang the caller, and no more than maxBytes + 1
// bytes are read, so a huge file cannot flood it.
//
// readRegularFile wants the whole file and reports tooLarge past maxBytes;
// readRegularFilePrefix keeps the first maxBytes and ignores the rest.
FileReadStatus readRegularFile (const std::string& path, std::size_t maxBytes, std::string& out);
FileReadStatus readRegularFilePrefix (const std::string& path, std::size_t maxBytes, std::string& out);

} // namespace kalder::presets

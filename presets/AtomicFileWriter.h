#pragma once

#include <string>

namespace kalder::presets
{

enum class WriteMode
{
    replaceExisting, // the new file takes the place of whatever is at the path
    keepExisting,    // fails with targetExists when anything is already there
};

enum class WriteOutcome
{
    written,
    targetExists,
    failed,
};

// Writes a file so that a reader or a crash sees either the old content or
// the complete new content, never a mix or an empty file: the text goes to a
// temporary file beside the target, which is flushed to disk, moved into
// place and followed by a flush of the folder. Missing folders are created.
// A file replaced keeps its permission bits.
// On failure nothing is left behind and the target is untouched.
WriteOutcome writeTextFileAtomic (const std::string& path, const std::string& text, WriteMode mode);

inline bool writeTextFileAtomic (const std::string& path, const std::string& text)
{
    return writeTextFileAtomic (path, text, WriteMode::replaceExisting) == WriteOutcome::written;
}

} // namespace kalder::presets

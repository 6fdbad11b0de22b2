#pragma once

#include <string>
#include <string_view>

namespace kalder::presets
{

namespace detail
{
// Preset paths travel as UTF-8 text; on POSIX systems a path is the same bytes,
// so conversion fails only for text that no file name can hold (a zero byte).
// Windows takes "/" and "\\" alike, and the text must be well-formed UTF-8.
bool toFsPath (std::string_view text, std::string& out);
std::string fromFsPath (const std::string& path);

// Joins a folder and a single file name. Fails when the file name is empty,
// ".", "..", contains a separator, or either part cannot become a path.
bool childPath (const std::string& folder, const std::string& fileName, std::string& out);
} // namespace detail

// Lexical helpers: they never touch the disk.
std::string parentFolderOf (const std::string& path);
std::string fileNameOf (const std::string& path);
// Collapses repeated separators and "." components and drops a trailing
// separator; ".." is resolved lexically.
std::string lexicallyNormal (const std::string& path);

// mkdir -p; a failure shows up when something is written into the folder.
void createFolders (const std::string& folder);

// Disk queries; symbolic links are followed.
bool isRegularFile (const std::string& path);
bool isDirectory (const std::string& path);
// Whether two paths reach the same file (same device and inode; on Windows the
// same volume and file index), e.g. two spellings of one name on a
// case-insensitive volume.
bool isSameFile (const std::string& a, const std::string& b);

} // namespace kalder::presets

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalder::presets::platform
{

// Path text is UTF-8 everywhere in the presets code. POSIX takes those bytes
// as they are; Windows names files in UTF-16, so there the text must be
// well-formed UTF-8 to become a path.
bool canBeNativePath (std::string_view text);

// The characters that end a path component, and the one used when joining.
const char* pathSeparators() noexcept;
char preferredSeparator() noexcept;

inline bool isPathSeparator (char c) noexcept { return std::string_view (pathSeparators()).find (c) != std::string_view::npos; }

// How many leading bytes name the root: 1 for "/" on POSIX; on Windows 3 for
// "C:\", 2 for a drive-relative "C:", the whole "\\server\share\" of a UNC
// path, 1 for a rooted "\x"; 0 for a relative path.
std::size_t rootLength (std::string_view path) noexcept;

// Absolute paths never depend on the working directory: "/..." on POSIX,
// "C:\..." or "\\server\share\..." on Windows.
bool isAbsolutePath (std::string_view path) noexcept;

#if defined(_WIN32)
// Empty on malformed UTF-8 or an embedded zero; the answer says which.
bool toWide (std::string_view utf8, std::wstring& out);
std::string fromWide (std::wstring_view wide);
#endif

} // namespace kalder::presets::platform

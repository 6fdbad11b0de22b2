/*
 * Converts between UTF-8 and Windows UTF-16, and tells how a path is rooted, with one branch per
 * platform. On Windows, toWide and fromWide call the conversion twice: once for the length, then
 * into a buffer of exactly that size. canBeNativePath is a trial toWide. rootLength and
 * isAbsolutePath read only the text, never the disk, and on Windows take either slash as a
 * separator.
 */
#include "presets/platform/NativePath.h"

#if defined(_WIN32)
 #include "presets/platform/WindowsHeaders.h"
#endif

namespace kalder::presets::platform
{

#if defined(_WIN32)

bool toWide (std::string_view utf8, std::wstring& out)
{
    out.clear();
    if (utf8.empty())
        return true;
    // A zero byte would cut the name short once it is passed as a C string. The API counts in int,
    // so text over 0x7fffffff bytes is refused.
    if (utf8.find ('\0') != std::string_view::npos || utf8.size() > 0x7fffffff)
        return false;
    const auto size = static_cast<int> (utf8.size());
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail with length 0 instead of being replaced.
    const int length = ::MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    out.resize (static_cast<std::size_t> (length));
    return ::MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), length) == length;
}

std::string fromWide (std::wstring_view wide)
{
    // An empty result stands for both empty input and a failed conversion.
    if (wide.empty() || wide.size() > 0x7fffffff)
        return {};
    const auto size = static_cast<int> (wide.size());
    const int length = ::WideCharToMultiByte (CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string out (static_cast<std::size_t> (length), '\0');
    ::WideCharToMultiByte (CP_UTF8, 0, wide.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

bool canBeNativePath (std::string_view text)
{
    std::wstring wide;
    return ! text.empty() && toWide (text, wide);
}

const char* pathSeparators() noexcept { return "\\/"; }
char preferredSeparator() noexcept { return '\\'; }

std::size_t rootLength (std::string_view path) noexcept
{
    const auto isLetter = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // "C:\x" gives 3 and "C:x" gives 2.
    if (path.size() >= 2 && isLetter (path[0]) && path[1] == ':')
        return path.size() >= 3 && isPathSeparator (path[2]) ? 3 : 2;

    if (path.size() >= 2 && isPathSeparator (path[0]) && isPathSeparator (path[1]))
    {
        // \\server\share\ : the root runs past the share's name.
        const auto serverEnd = path.find_first_of (pathSeparators(), 2);
        // "\\" alone, or a separator straight after it as in "\\\x", makes the whole path the
        // root.
        if (serverEnd == std::string_view::npos || serverEnd == 2)
            return path.size();
        const auto shareEnd = path.find_first_of (pathSeparators(), serverEnd + 1);
        // For "\\srv\share\x", serverEnd is 5 and shareEnd is 11, so the root is 12 bytes.
        // "\\srv\share" with no trailing separator is all root.
        return shareEnd == std::string_view::npos ? path.size() : shareEnd + 1;
    }
    return ! path.empty() && isPathSeparator (path[0]) ? 1 : 0;
}

bool isAbsolutePath (std::string_view path) noexcept
{
    // "C:x" hangs on the drive's current folder, "\x" on the current drive.
    const bool unc = path.size() >= 2 && isPathSeparator (path[0]) && isPathSeparator (path[1]);
    if (! unc)
        return rootLength (path) == 3;
    // \\server\share: both names there.
    const auto serverEnd = path.find_first_of (pathSeparators(), 2);
    // The server name must be non-empty and a share name must start right after it: "\\srv\share"
    // passes, while "\\srv\" and "\\srv\\x" do not.
    return serverEnd != std::string_view::npos && serverEnd > 2 && serverEnd + 1 < path.size() && ! isPathSeparator (path[serverEnd + 1]);
}

#else

bool canBeNativePath (std::string_view text) { return ! text.empty() && text.find ('\0') == std::string_view::npos; }

const char* pathSeparators() noexcept { return "/"; }
char preferredSeparator() noexcept { return '/'; }

// Only the first slash counts, so "//x" also has a root of 1.
std::size_t rootLength (std::string_view path) noexcept { return ! path.empty() && path.front() == '/' ? 1 : 0; }

bool isAbsolutePath (std::string_view path) noexcept { return rootLength (path) == 1; }

#endif

} // namespace kalder::presets::platform

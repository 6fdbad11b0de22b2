/*
 * Path helpers that work on UTF-8 strings. The detail functions check text and join it into native
 * paths, the lexical functions split and normalise paths without touching the disk, and the rest
 * create folders and query file status through the platform layer. The platform's root length
 * keeps "/" or a drive root intact wherever trailing separators are cut or a parent is taken.
 */
#include "presets/FilePaths.h"

#include "presets/platform/FileStatus.h"
#include "presets/platform/NativePath.h"

#include <algorithm>
#include <filesystem>

namespace kalder::presets
{

namespace detail
{
bool toFsPath (std::string_view text, std::string& out)
{
    out.clear();
    // Only the platform check can reject a path; an accepted path is copied unchanged.
    if (! platform::canBeNativePath (text))
        return false;
    out.assign (text);
    return true;
}

std::string fromFsPath (const std::string& path) { return path; }

bool childPath (const std::string& folder, const std::string& fileName, std::string& out)
{
    out.clear();
    std::string folderPath, name;
    // Rejecting separators in the name keeps the result exactly one level below folder, so the
    // name cannot climb out with ".." or reach into a subfolder.
    if (! toFsPath (folder, folderPath) || ! toFsPath (fileName, name) || name == "." || name == ".."
        || name.find_first_of (platform::pathSeparators()) != std::string::npos)
        return false;
    out = folderPath;
    // A folder that already ends in a separator, such as a root, gets no second one.
    if (! platform::isPathSeparator (out.back()))
        out += platform::preferredSeparator();
    out += name;
    return true;
}
} // namespace detail

std::string parentFolderOf (const std::string& path)
{
    const auto slash = path.find_last_of (platform::pathSeparators());
    if (slash == std::string::npos)
        return ".";
    // The parent of a name right under the root is the root itself ("/", "C:\").
    const auto root = platform::rootLength (path);
    if (slash < root)
        return path.substr (0, root);
    // Otherwise the parent is everything before the last separator: "/a/b.kdpreset" gives "/a".
    return path.substr (0, slash);
}

std::string fileNameOf (const std::string& path)
{
    const auto slash = path.find_last_of (platform::pathSeparators());
    // A path that ends in a separator yields an empty name.
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string lexicallyNormal (const std::string& path)
{
    // UTF-8 in and out: a plain std::string would go through the ANSI code page on Windows.
    std::string normal;
    try
    {
        // u8path can throw on text it cannot convert; the catch then returns the input
        // unnormalised.
        normal = std::filesystem::u8path (path).lexically_normal().u8string();
    }
    catch (const std::exception&)
    {
        return path;
    }
    // lexically_normal keeps a trailing separator ("a/b/" stays "a/b/"), so it is trimmed here.
    // Trimming stops at the root length and never goes below one character, so "/" survives.
    while (normal.size() > std::max<std::size_t> (1, platform::rootLength (normal)) && platform::isPathSeparator (normal.back()))
        normal.pop_back();
    return normal;
}

void createFolders (const std::string& folder)
{
    const auto first = std::max<std::size_t> (1, platform::rootLength (folder));
    // Each pass creates the prefix up to the next separator, starting after the root so the root
    // itself is never made. The final pass, with slash at npos, takes the whole folder. Failures
    // are ignored here.
    for (auto slash = folder.find_first_of (platform::pathSeparators(), first);; slash = folder.find_first_of (platform::pathSeparators(), slash + 1))
    {
        const auto prefix = folder.substr (0, slash);
        if (! prefix.empty())
            platform::makeFolder (prefix);
        if (slash == std::string::npos)
            return;
    }
}

bool isRegularFile (const std::string& path) { return platform::statusOf (path, true).kind == platform::FileKind::regular; }

bool isDirectory (const std::string& path) { return platform::statusOf (path, true).kind == platform::FileKind::folder; }

bool isSameFile (const std::string& a, const std::string& b)
{
    const auto statusA = platform::statusOf (a, true), statusB = platform::statusOf (b, true);
    // Both files must exist, because a missing file has no identity that could be compared.
    return statusA.kind != platform::FileKind::missing && statusB.kind != platform::FileKind::missing
           && statusA.volume == statusB.volume && statusA.fileId == statusB.fileId;
}

} // namespace kalder::presets

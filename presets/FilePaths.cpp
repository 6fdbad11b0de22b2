#include "presets/FilePaths.h"

#include <filesystem>
#include <sys/stat.h>

namespace kalder::presets
{

namespace detail
{
bool toFsPath (std::string_view text, std::string& out)
{
    out.clear();
    if (text.empty() || text.find ('\0') != std::string_view::npos)
        return false;
    out.assign (text);
    return true;
}

std::string fromFsPath (const std::string& path) { return path; }

bool childPath (const std::string& folder, const std::string& fileName, std::string& out)
{
    out.clear();
    std::string folderPath, name;
    if (! toFsPath (folder, folderPath) || ! toFsPath (fileName, name) || name == "." || name == ".."
        || name.find ('/') != std::string::npos)
        return false;
    out = folderPath;
    if (out.back() != '/')
        out += '/';
    out += name;
    return true;
}
} // namespace detail

std::string parentFolderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr (0, slash);
}

std::string fileNameOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string lexicallyNormal (const std::string& path)
{
    auto normal = std::filesystem::path (path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

void createFolders (const std::string& folder)
{
    for (std::size_t slash = folder.find ('/', 1);; slash = folder.find ('/', slash + 1))
    {
        const auto prefix = folder.substr (0, slash);
        if (! prefix.empty())
            ::mkdir (prefix.c_str(), 0777);
        if (slash == std::string::npos)
            return;
    }
}

bool isRegularFile (const std::string& path)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

bool isDirectory (const std::string& path)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool isSameFile (const std::string& a, const std::string& b)
{
    struct stat infoA {}, infoB {};
    return ::stat (a.c_str(), &infoA) == 0 && ::stat (b.c_str(), &infoB) == 0 && infoA.st_dev == infoB.st_dev
           && infoA.st_ino == infoB.st_ino;
}

} // namespace kalder::presets

#include "presets/PresetFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace kalder::presets
{
namespace
{
constexpr const char* kPresetsTail = "/Kalder Audio/Presets/";

bool isAbsolute (const std::string& path) { return ! path.empty() && path.front() == '/'; }

std::string absoluteOrEmpty (const char* value)
{
    return value != nullptr && isAbsolute (value) ? std::string (value) : std::string();
}

std::string withoutTrailingSlashes (std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string accountHomeDirectory()
{
    std::vector<char> buffer (16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return absoluteOrEmpty (found->pw_dir);
}

bool isForbiddenInFolderName (unsigned char c) noexcept
{
    switch (c)
    {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return true;
        default:
            return c <= 0x1F || c == 0x7F;
    }
}
} // namespace

FolderEnvironment currentFolderEnvironment()
{
    return { accountHomeDirectory(), absoluteOrEmpty (std::getenv ("HOME")),
             absoluteOrEmpty (std::getenv ("XDG_DATA_HOME")) };
}

bool isUsableProductFolderName (const std::string& productName)
{
    if (productName.empty() || productName.size() > 120 || productName == "." || productName == ".."
        || productName.back() == ' ' || productName.back() == '.')
        return false;
    for (const char c : productName)
        if (isForbiddenInFolderName (static_cast<unsigned char> (c)))
            return false;
    return true;
}

std::vector<std::string> userPresetDirectoriesFor (const std::string& productName, const FolderEnvironment& environment)
{
    if (! isUsableProductFolderName (productName))
        return {};

    const auto accountHome = isAbsolute (environment.accountHome) ? withoutTrailingSlashes (environment.accountHome) : "";
    const auto home = isAbsolute (environment.home) ? withoutTrailingSlashes (environment.home) : "";
    std::vector<std::string> folders;

#if defined(__APPLE__)
    const auto first = accountHome.empty() ? home : accountHome;
    if (! first.empty())
        folders.push_back (first + "/Library/Application Support" + kPresetsTail + productName);
    if (! home.empty() && home != first)
        folders.push_back (home + "/Library/Application Support" + kPresetsTail + productName);
#else
    std::string dataHome;
    if (isAbsolute (environment.xdgDataHome))
        dataHome = withoutTrailingSlashes (environment.xdgDataHome);
    else if (! home.empty())
        dataHome = home + "/.local/share";
    else if (! accountHome.empty())
        dataHome = accountHome + "/.local/share";
    if (! dataHome.empty())
        folders.push_back ((dataHome == "/" ? "" : dataHome) + kPresetsTail + productName);
#endif

    return folders;
}

std::vector<std::string> defaultUserPresetDirectories (const std::string& productName)
{
    return userPresetDirectoriesFor (productName, currentFolderEnvironment());
}

} // namespace kalder::presets

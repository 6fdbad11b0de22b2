/*
 * Works out the per-user preset folders. currentFolderEnvironment gathers the account home, HOME,
 * XDG_DATA_HOME and the application-data folder, keeping the two environment values only when they
 * are absolute. userPresetDirectoriesFor combines these with a validated product name to build the
 * platform's folder list. Trailing separators on each base are trimmed before the fixed tail is
 * appended, so no doubled separators appear. defaultUserPresetDirectories applies this to the
 * running process.
 */
#include "presets/PresetFolders.h"

#include "presets/platform/NativePath.h"
#include "presets/platform/UserFolders.h"

namespace kalder::presets
{
namespace
{
constexpr const char* kPresetsTail = "/Kalder Audio/Presets/";

bool isAbsolute (const std::string& path) { return platform::isAbsolutePath (path); }

std::string absoluteOrEmpty (const std::string& value) { return isAbsolute (value) ? value : std::string(); }

// A root ("/", "C:\") keeps its separator.
std::string withoutTrailingSlashes (std::string path)
{
    // Trimming stops at the root and at one character: "/home/u//" becomes "/home/u".
    while (path.size() > platform::rootLength (path) && path.size() > 1 && platform::isPathSeparator (path.back()))
        path.pop_back();
    return path;
}

bool isForbiddenInFolderName (unsigned char c) noexcept
{
    switch (c)
    {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return true;
        default:
            // Control bytes and DEL are refused, while bytes 0x80 and above pass, so UTF-8 product
            // names are allowed.
            return c <= 0x1F || c == 0x7F;
    }
}
} // namespace

FolderEnvironment currentFolderEnvironment()
{
    return { platform::accountHomeDirectory(), absoluteOrEmpty (platform::environmentValue ("HOME")),
             absoluteOrEmpty (platform::environmentValue ("XDG_DATA_HOME")), platform::applicationDataDirectory() };
}

bool isUsableProductFolderName (const std::string& productName)
{
    // Names that are empty, over 120 bytes, "." or "..", or end in a space or dot are refused.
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

    // accountHome and appData are not filtered by currentFolderEnvironment, so absoluteness is
    // checked here, and a relative value counts as absent.
    const auto accountHome = isAbsolute (environment.accountHome) ? withoutTrailingSlashes (environment.accountHome) : "";
    const auto home = isAbsolute (environment.home) ? withoutTrailingSlashes (environment.home) : "";
    std::vector<std::string> folders;

#if defined(__APPLE__)
    // With accountHome "/Users/a" and HOME pointing into a container, both folders are listed, the
    // account's first.
    const auto first = accountHome.empty() ? home : accountHome;
    if (! first.empty())
        folders.push_back (first + "/Library/Application Support" + kPresetsTail + productName);
    if (! home.empty() && home != first)
        folders.push_back (home + "/Library/Application Support" + kPresetsTail + productName);
#elif defined(_WIN32)
    if (isAbsolute (environment.appData))
    {
        auto appData = withoutTrailingSlashes (environment.appData);
        // A drive root keeps its separator after trimming, so one is added only when it is
        // missing.
        if (! platform::isPathSeparator (appData.back()))
            appData += '\\';
        folders.push_back (appData + "Kalder Audio\\Presets\\" + productName);
    }
#else
    std::string dataHome;
    // XDG_DATA_HOME wins, then HOME, then the account home.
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

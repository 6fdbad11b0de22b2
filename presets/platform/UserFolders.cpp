/*
 * Finds the user's home and application-data folders and reads environment variables. Each
 * platform fills only the ones it has and gives empty text for the rest. Every folder passes
 * through absoluteOrEmpty, so a relative answer counts as none.
 */
#include "presets/platform/UserFolders.h"

#include "presets/platform/NativePath.h"

#if defined(_WIN32)
 #include "presets/platform/WindowsHeaders.h"
 #include <knownfolders.h>
 #include <shlobj.h>
 #include <cstdlib>
#else
 #include <cstdlib>
 #include <pwd.h>
 #include <unistd.h>
 #include <vector>
#endif

namespace kalder::presets::platform
{
namespace
{
std::string absoluteOrEmpty (std::string path) { return isAbsolutePath (path) ? path : std::string(); }
} // namespace

#if defined(_WIN32)

std::string accountHomeDirectory() { return {}; }

std::string environmentValue (const char* name)
{
    std::wstring wideName;
    if (name == nullptr || ! toWide (name, wideName))
        return {};
    // Reading the wide environment keeps non-ASCII values, which are then turned into UTF-8.
    const wchar_t* value = ::_wgetenv (wideName.c_str());
    return value != nullptr ? fromWide (value) : std::string();
}

std::string applicationDataDirectory()
{
    PWSTR known = nullptr;
    std::string folder;
    // The returned buffer is freed whatever the result, and a failed or relative answer falls back
    // to APPDATA.
    if (::SHGetKnownFolderPath (FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK && known != nullptr)
        folder = fromWide (known);
    ::CoTaskMemFree (known);
    if (! isAbsolutePath (folder))
        folder = environmentValue ("APPDATA");
    return absoluteOrEmpty (folder);
}

#else

std::string accountHomeDirectory()
{
    // The entry's strings must fit in 16384 bytes. A larger entry makes getpwuid_r fail, and the
    // result is empty.
    std::vector<char> buffer (16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr || found->pw_dir == nullptr)
        return {};
    return absoluteOrEmpty (found->pw_dir);
}

std::string environmentValue (const char* name)
{
    // Bytes are returned as they are, with no check that they are UTF-8.
    const char* value = name != nullptr ? std::getenv (name) : nullptr;
    return value != nullptr ? std::string (value) : std::string();
}

std::string applicationDataDirectory() { return {}; }

#endif

} // namespace kalder::presets::platform

/*
 * Tests how user preset folders are derived from a product name and a FolderEnvironment of home
 * and data locations. A bad product name yields no folder. Each platform takes its base only from
 * absolute values and appends the vendor, Presets and product subpath. Outside Apple systems a
 * scoped variable helper also checks defaultUserPresetDirectories against the live environment.
 */
#include "PresetTestSupport.h"

#include "presets/PresetFolders.h"

#include <optional>

namespace kalder::presets
{
namespace
{
// Sets or clears an environment variable for one test and puts it back after.
class ScopedEnvironmentVariable
{
public:
    // The old value is copied before the change, so the destructor can restore it or unset the
    // variable if it was absent.
    ScopedEnvironmentVariable (const char* name, std::optional<std::string> value) : name (name)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        // nullopt unsets the variable rather than leaving it empty.
        testing::setEnvironmentVariable (name, value ? value->c_str() : nullptr);
    }
    ~ScopedEnvironmentVariable() { testing::setEnvironmentVariable (name, previous ? previous->c_str() : nullptr); }

private:
    // This keeps the caller's pointer, so the name must outlive the object. The literals used here
    // do.
    const char* name;
    std::optional<std::string> previous;
};

TEST (PresetFolders, ProductNameMustMakeASafeFolder)
{
    // The same environment serves every name, so only the product name decides whether a folder
    // comes back.
    const FolderEnvironment environment { "/home/account", "/home/account", "/data", "C:\\Users\\account\\AppData\\Roaming" };
    // Refused names: empty, dot-only, a trailing dot or space, separators, reserved punctuation,
    // control characters and a 121-byte name.
    for (const std::string& bad : std::vector<std::string> { "", ".", "..", "Verb.", "Verb ", "A/B", "A:B", "A\\B", "A\"B", "A*B", "A?B",
                                   "A<B", "A>B", "A|B", "A\tB", "A\x7F" "B", std::string (121, 'v') })
        EXPECT_TRUE (userPresetDirectoriesFor (bad, environment).empty()) << bad;

    // Accepted names: a leading dot, exactly 120 bytes, and non-ASCII letters.
    for (const std::string& good : std::vector<std::string> { "Test Verb", ".Verb", std::string (120, 'v'), "Sp\xC3\xA4t" })
        EXPECT_EQ (userPresetDirectoriesFor (good, environment).size(), 1u) << good;
}

#if ! defined(__APPLE__)
// Marked maybe_unused because only the Windows test reads it.
[[maybe_unused]] constexpr const char* kAppData = "C:\\Users\\u\\AppData\\Roaming";

struct FolderCase
{
    const char* label;
    FolderEnvironment environment;
    std::vector<std::string> folders;
};

#if defined(_WIN32)
TEST (PresetFolders, WindowsKeepsPresetsInTheRoamingApplicationData)
{
    const std::string tail = "\\Kalder Audio\\Presets\\Test Verb";
    // Only the last field decides the result here. Trailing separators are trimmed, a drive root
    // loses its backslash before the tail, and relative or drive-relative bases give no folder.
    const FolderCase cases[] = {
        { "application data", { "", "/home/u", "/xdg", kAppData }, { kAppData + tail } },
        { "trailing separators dropped", { "", "", "", "C:\\Users\\u\\AppData\\Roaming\\\\" }, { kAppData + tail } },
        { "a drive root", { "", "", "", "D:\\" }, { "D:" + tail } },
        { "forward slashes", { "", "", "", "C:/Roaming/" }, { "C:/Roaming" + tail } },
        { "a network share", { "", "", "", "\\\\server\\profiles\\u" }, { "\\\\server\\profiles\\u" + tail } },
        { "drive-relative ignored", { "", "", "", "C:Roaming" }, {} },
        { "relative ignored", { "", "", "", "AppData\\Roaming" }, {} },
        { "nothing usable", { "", "/home/u", "/xdg", "" }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (userPresetDirectoriesFor ("Test Verb", c.environment), c.folders);
    }

    const auto folders = defaultUserPresetDirectories ("Test Verb");
    ASSERT_EQ (folders.size(), 1u);
    // The live default starts with a drive letter and backslash and ends with the product subpath.
    EXPECT_EQ (folders[0].substr (1, 2), ":\\") << folders[0];
    EXPECT_EQ (folders[0].substr (folders[0].size() - tail.size()), tail) << folders[0];
}
#else
TEST (PresetFolders, DataHomeComesFromAbsoluteVariablesOnly)
{
    const std::string tail = "/Kalder Audio/Presets/Test Verb";
    // An absolute XDG_DATA_HOME wins. Otherwise the result is HOME plus .local/share, and when
    // HOME is also relative, the first field plus .local/share is used.
    const FolderCase cases[] = {
        { "XDG_DATA_HOME wins", { "/acct", "/home/u", "/xdg/data" }, { "/xdg/data" + tail } },
        { "trailing slashes dropped", { "/acct", "/home/u", "/xdg/data//" }, { "/xdg/data" + tail } },
        { "relative XDG_DATA_HOME ignored", { "/acct", "/home/u", "xdg/data" }, { "/home/u/.local/share" + tail } },
        { "unset XDG_DATA_HOME", { "/acct", "/home/u", "" }, { "/home/u/.local/share" + tail } },
        { "relative HOME ignored", { "/acct", "home/u", "" }, { "/acct/.local/share" + tail } },
        { "relative account home ignored", { "acct", "", "" }, {} },
        { "nothing usable", { "", "", "" }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (userPresetDirectoriesFor ("Test Verb", c.environment), c.folders);
    }
}

TEST (PresetFolders, DefaultFoldersFollowTheEnvironment)
{
    testing::TempFolder data, home;
    {
        // Both variables are absolute temp folders, so XDG_DATA_HOME gives the base directly.
        ScopedEnvironmentVariable xdg ("XDG_DATA_HOME", data.path());
        ScopedEnvironmentVariable homeVariable ("HOME", home.path());
        EXPECT_EQ (defaultUserPresetDirectories ("Test Verb"),
                   std::vector<std::string> { data.path() + "/Kalder Audio/Presets/Test Verb" });
    }
    {
        // A relative XDG_DATA_HOME falls back to HOME/.local/share.
        ScopedEnvironmentVariable xdg ("XDG_DATA_HOME", "relative/data");
        ScopedEnvironmentVariable homeVariable ("HOME", home.path());
        EXPECT_EQ (defaultUserPresetDirectories ("Test Verb"),
                   std::vector<std::string> { home.path() + "/.local/share/Kalder Audio/Presets/Test Verb" });
    }
    {
        // Only computes a path from the user database; nothing is touched on disk.
        ScopedEnvironmentVariable xdg ("XDG_DATA_HOME", std::nullopt);
        ScopedEnvironmentVariable homeVariable ("HOME", "relative/home");
        // With both variables relative, any folder returned must be absolute. An empty result
        // passes as well.
        for (const auto& folder : defaultUserPresetDirectories ("Test Verb"))
            EXPECT_EQ (folder.front(), '/') << folder;
    }
}
#endif
#endif

} // namespace
} // namespace kalder::presets

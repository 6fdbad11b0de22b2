#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <stdlib.h>

namespace nimb::testing
{

// Points HOME and the XDG folders at a fresh folder under /tmp, so tests
// never read or write the real user's settings and presets. Call it before
// anything reads them; the folder is removed when the object goes.
class ScratchHome
{
public:
    explicit ScratchHome (const char* name)
    {
        std::string pattern = std::string ("/tmp/") + name + "-XXXXXX";
        if (::mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("mkdtemp");
            std::abort();
        }
        root = pattern;

        for (const auto& [variable, folder] : { std::pair<const char*, const char*> { "HOME", "/home" },
                                                { "XDG_CONFIG_HOME", "/config" },
                                                { "XDG_DATA_HOME", "/data" },
                                                { "XDG_CACHE_HOME", "/cache" },
                                                { "XDG_STATE_HOME", "/state" } })
        {
            std::filesystem::create_directories (root + folder);
            ::setenv (variable, (root + folder).c_str(), 1);
        }
        ::unsetenv ("KALDER_NO_UPDATE_CHECK");
    }

    ~ScratchHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

    const std::string& path() const noexcept { return root; }

private:
    std::string root;
};

} // namespace nimb::testing

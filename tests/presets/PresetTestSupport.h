#pragma once

#include "presets/PresetParameterHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kalder::presets::testing
{

inline constexpr const char* kProduct = "Tst1";

// A fresh folder under the system's temporary folder, removed with everything
// in it (permissions restored first) when the test ends.
class TempFolder
{
public:
    TempFolder()
    {
#if defined(_WIN32)
        // No mkdtemp: a random name, created only when it is new.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt)
        {
            const auto candidate = std::filesystem::temp_directory_path() / ("kalder-presets-" + std::to_string (random()));
            std::error_code error;
            if (std::filesystem::create_directory (candidate, error))
                folder = candidate.u8string();
        }
        if (folder.empty())
            throw std::runtime_error ("cannot create a temporary folder");
#else
        auto pattern = (std::filesystem::temp_directory_path() / "kalder-presets-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary folder");
        folder = pattern;
#endif
    }
    ~TempFolder()
    {
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator (std::filesystem::u8path (folder), ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment (ignored))
            if (it->is_directory (ignored))
                std::filesystem::permissions (it->path(), std::filesystem::perms::owner_all,
                                              std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all (std::filesystem::u8path (folder), ignored);
    }
    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    std::string path() const { return folder; }
    std::string operator/ (const std::string& child) const { return folder + "/" + child; }

private:
    std::string folder;
};

// Paths are UTF-8 text, as in the store; u8path makes them wide on Windows.
inline std::string readBytes (const std::string& path)
{
    std::ifstream in (std::filesystem::u8path (path), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

inline void writeBytes (const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories (std::filesystem::u8path (path).parent_path());
    std::ofstream (std::filesystem::u8path (path), std::ios::binary) << bytes;
}

// File names in a folder, sorted; shows stray temporary files too.
inline std::vector<std::string> filesIn (const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (std::filesystem::u8path (folder)))
        names.push_back (entry.path().filename().u8string());
    std::sort (names.begin(), names.end());
    return names;
}

// Sets an environment variable, or clears it when value is null.
inline void setEnvironmentVariable (const char* name, const char* value)
{
#if defined(_WIN32)
    ::_putenv_s (name, value != nullptr ? value : ""); // an empty value removes it
#else
    if (value != nullptr)
        ::setenv (name, value, 1);
    else
        ::unsetenv (name);
#endif
}

inline std::string testDataPath (const std::string& fileName)
{
#ifdef KALDER_PRESET_TEST_DATA
    return std::string (KALDER_PRESET_TEST_DATA) + "/" + fileName;
#else
    return (std::filesystem::path (__FILE__).parent_path() / "data" / fileName).string();
#endif
}

// Stands in for a processor: parameters with normalised values, a choice of
// how values read back through their range, and a record of every set.
class FakeParameterHost : public ParameterHost
{
public:
    struct FakeParameter
    {
        Parameter info;
        float value = 0.0f;
        // Normalised -> plain -> normalised; identity when empty.
        std::function<float (float)> readBack;
    };

    std::vector<FakeParameter> fakes;
    std::vector<std::pair<std::string, float>> sets;
    bool onMessageThread = true;

    void add (const std::string& id, float value, float defaultValue = 0.5f, bool isBypass = false)
    {
        fakes.push_back ({ { id, isBypass, true, defaultValue }, value, {} });
    }
    float& valueOf (const std::string& id)
    {
        for (auto& fake : fakes)
            if (fake.info.id == id)
                return fake.value;
        throw std::out_of_range (id);
    }

    std::vector<Parameter> parameters() const override
    {
        std::vector<Parameter> all;
        for (const auto& fake : fakes)
            all.push_back (fake.info);
        return all;
    }
    float currentValue (std::size_t index) const override { return fakes.at (index).value; }
    float roundTrip (std::size_t index, float value) const override
    {
        const auto& readBack = fakes.at (index).readBack;
        return readBack ? readBack (value) : value;
    }
    void setValueNotifyingHost (std::size_t index, float value) override
    {
        fakes.at (index).value = value;
        sets.emplace_back (fakes[index].info.id, value);
    }
    bool isMessageThread() const override { return onMessageThread; }
};

} // namespace kalder::presets::testing

#include "PresetTestSupport.h"

#include <cstdlib>

namespace kalder::presets::testing
{
namespace
{
// Points HOME and the XDG folders at a throw-away folder before any test
// runs, so nothing here can read or write the real user's presets.
class IsolatedHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = std::make_unique<TempFolder>();
        setEnvironmentVariable ("HOME", home->path().c_str());
        for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        {
            const auto folder = *home / variable;
            std::filesystem::create_directories (folder);
            setEnvironmentVariable (variable, folder.c_str());
        }
    }
    void TearDown() override { home.reset(); }

private:
    std::unique_ptr<TempFolder> home;
};

[[maybe_unused]] auto* const isolatedHome = ::testing::AddGlobalTestEnvironment (new IsolatedHomeEnvironment);
} // namespace
} // namespace kalder::presets::testing

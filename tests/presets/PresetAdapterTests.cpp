/*
 * Tests the Adapter that binds a preset store to a host's parameters. It covers capturing current
 * values, saving and reloading files, and applying a preset with its hooks, skips, clamping and
 * thread check. The fixture fills a FakeParameterHost with ordinary, bypass, excluded and badly
 * named parameters and points the adapter at a temporary folder, so each test starts from one
 * known set. Two free tests cover the default data folder and the search for a value that reads
 * back exactly.
 */
#include "PresetTestSupport.h"

#include "presets/PresetAdapter.h"
#include "presets/platform/UserFolders.h"

#include <cmath>

namespace kalder::presets
{
namespace
{
using testing::FakeParameterHost;
using testing::kProduct;

class PresetAdapterTest : public ::testing::Test
{
protected:
    testing::TempFolder root;
    FakeParameterHost host;
    Adapter adapter;

    void SetUp() override
    {
        // Each add takes a current value and then a default. For example, space holds 0.25, and a
        // load that omits it resets it to 0.0.
        host.add ("space", 0.25f, 0.0f);
        host.add ("decay", 0.8f, 0.5f);
        host.add ("mix", 0.4f, 0.25f);
        host.add ("bypass", 1.0f, 0.0f, true);
        // hidden is dropped through excludedIds. The ID with a space and the empty ID are not
        // captured either, as the first test shows.
        host.add ("hidden", 0.3f);
        host.add ("has space", 0.3f);
        host.add ("", 0.3f);
        adapter.parameters = &host;
        adapter.productCode = kProduct;
        adapter.productName = "Test Verb";
        adapter.excludedIds = { "hidden" };
        adapter.directories = { root / "presets" };
    }

    // Lists the store and returns its single entry. A default Entry comes back when the count
    // check fails, so the test can carry on.
    Entry only()
    {
        const auto entries = adapter.makeStore().list();
        EXPECT_EQ (entries.size(), 1u);
        return entries.empty() ? Entry {} : entries[0];
    }
};

TEST_F (PresetAdapterTest, SavesOnlyCoveredParametersInOrder)
{
    adapter.writeExtras = [] (Preset& preset) { preset.extras.emplace_back ("ui.zoom", "2"); };
    const auto preset = capturePreset (adapter, "Room");
    // Parameters keep the host's order. Bypass, hidden and the two ill-formed IDs are left out,
    // and writeExtras adds its pair to extras.
    EXPECT_EQ (preset, (Preset { kProduct, "Room", { { "space", 0.25f }, { "decay", 0.8f }, { "mix", 0.4f } },
                                 { { "ui.zoom", "2" } } }));
}

TEST_F (PresetAdapterTest, SaveLoadSaveGivesIdenticalBytes)
{
    ASSERT_TRUE (saveCurrentAs (adapter, "Room", false).ok());
    const auto entry = only();
    const auto firstBytes = testing::readBytes (entry.path);

    // The values are changed so that the load has to restore them.
    host.valueOf ("space") = 1.0f;
    host.valueOf ("decay") = 0.0f;
    host.valueOf ("mix") = 0.9f;
    Preset loaded;
    ASSERT_TRUE (loadAndApply (adapter, entry, loaded).ok());
    EXPECT_EQ (loaded.name, "Room");
    EXPECT_EQ (host.valueOf ("decay"), 0.8f);

    // Saving the reloaded state under the same name must reproduce the first file byte for byte.
    ASSERT_TRUE (saveCurrentAs (adapter, "Room", true).ok());
    EXPECT_EQ (testing::readBytes (entry.path), firstBytes);
}

TEST_F (PresetAdapterTest, LoadFillsGapsKeepsSkippedAndClamps)
{
    std::vector<std::string> calls;
    adapter.beforeLoad = [&] { calls.push_back ("before"); };
    adapter.readExtras = [&] (const Preset& preset) { calls.push_back ("extras " + preset.extras.at (0).second); };
    adapter.afterLoad = [&] { calls.push_back ("after"); };
    adapter.skipOnLoad = [] (const std::string& id) { return id == "mix"; };

    const Preset preset { kProduct, "Partial", { { "decay", 1.5f }, { "unknown", 0.1f }, { "mix", 0.0f } },
                          { { "note", "x" } } };
    ASSERT_TRUE (applyPreset (adapter, preset).ok());

    EXPECT_EQ (host.valueOf ("space"), 0.0f); // missing: its default
    EXPECT_EQ (host.valueOf ("decay"), 1.0f); // clamped
    EXPECT_EQ (host.valueOf ("mix"), 0.4f);   // kept
    EXPECT_EQ (host.valueOf ("bypass"), 1.0f);
    EXPECT_EQ (host.valueOf ("hidden"), 0.3f);
    // Only space and decay are set. mix is skipped, unknown matches no parameter, and bypass and
    // hidden are left alone.
    EXPECT_EQ (host.sets.size(), 2u);
    // beforeLoad runs first, readExtras sees the preset's extras, and afterLoad runs last.
    EXPECT_EQ (calls, (std::vector<std::string> { "before", "extras x", "after" }));
}

TEST_F (PresetAdapterTest, LoadingOffTheMessageThreadChangesNothing)
{
    ASSERT_TRUE (saveCurrentAs (adapter, "Room", false).ok());
    // Makes the fake host report that the call is not on the message thread.
    host.onMessageThread = false;
    Preset loaded;
    const auto result = loadAndApply (adapter, only(), loaded);
    EXPECT_EQ (result.code, kWrongThread);
    EXPECT_EQ (result.message, "Presets must be loaded from the plugin window.");
    // The thread check happens before any parameter is set.
    EXPECT_TRUE (host.sets.empty());
}

TEST (PresetAdapter, DefaultStoreUsesTheUsersDataFolder)
{
    Adapter adapter;
    adapter.productCode = kProduct;
    adapter.productName = "Test Verb";
    // No directories were given, so the store gets the product's default user folder.
    const auto store = adapter.makeStore();
    EXPECT_EQ (store.product, kProduct);
    ASSERT_EQ (store.directories.size(), 1u);
#if defined(_WIN32)
    EXPECT_EQ (store.directories[0], platform::applicationDataDirectory() + "\\Kalder Audio\\Presets\\Test Verb");
#elif ! defined(__APPLE__)
    EXPECT_EQ (store.directories[0], std::string (std::getenv ("XDG_DATA_HOME")) + "/Kalder Audio/Presets/Test Verb");
#endif
}

// A parameter whose range reads values back a fixed number of float steps
// away: the loader must find the value that reads back as the stored one.
TEST (PresetAdapter, ChoosesAValueThatReadsBackExactly)
{
    const float target = 0.3f;
    // shiftedBy builds a read-back function that moves a value a fixed number of float steps up or
    // down.
    auto shiftedBy = [] (int steps) {
        return [steps] (float v) {
            for (int i = 0; i < std::abs (steps); ++i)
                v = std::nextafter (v, steps > 0 ? 2.0f : -2.0f);
            return v;
        };
    };
    // stepsFrom counts float steps from target to value, going negative below it.
    auto stepsFrom = [target] (float value) {
        int steps = 0;
        for (float v = target; v < value; v = std::nextafter (v, 2.0f))
            ++steps;
        for (float v = target; v > value; v = std::nextafter (v, -2.0f))
            --steps;
        return steps;
    };

    const struct
    {
        int readBackShift;
        int expectedOffset;
    } cases[] = { { 0, 0 }, { 1, -1 }, { -1, 1 }, { 3, -3 }, { -4, 4 }, { 4, -4 }, { 5, 0 }, { -9, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (stepsFrom (detail::valueReadingBackAs (target, shiftedBy (c.readBackShift))), c.expectedOffset)
            << "shift " << c.readBackShift;
}

} // namespace
} // namespace kalder::presets

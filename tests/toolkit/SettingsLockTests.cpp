// The shared settings file between processes: a DAW and its sandboxed plug-in
// scanner, or two DAWs, each hold their own copy of the file in memory.

#include "common/ChildTestRun.h"
#include "toolkit/ui/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
constexpr const char* writerPrefixVariable = "PLEXA_SETTINGS_TEST_WRITER";
constexpr const char* writerFolderVariable = "PLEXA_SETTINGS_TEST_FOLDER";
constexpr int keysPerWriter = 30;
} // namespace

// Runs only as a child process of the test below (disabled otherwise): stores
// its own flags one by one, each saved at once, as a plug-in window toggling
// options would.
TEST (SharedSettingsFileLock, DISABLED_ChildWriter)
{
    const auto prefix = juce::SystemStats::getEnvironmentVariable (writerPrefixVariable, {});
    if (prefix.isEmpty())
        GTEST_SKIP() << "runs only as a child of TwoProcessesKeepEachOthersChanges";

    // The test binary's own scratch home replaced the parent's folder; take it back.
    ::setenv ("XDG_CONFIG_HOME", juce::SystemStats::getEnvironmentVariable (writerFolderVariable, {}).toRawUTF8(), 1);

    plexa::ui::Settings settings;
    ASSERT_NE (settings.userSettings(), nullptr);
    for (int i = 0; i < keysPerWriter; ++i)
        settings.setBool (prefix + juce::String (i), true);
}

TEST (SharedSettingsFileLock, TwoProcessesKeepEachOthersChanges)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    ::setenv (writerFolderVariable, folder.getFile().getFullPathName().toRawUTF8(), 1);

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const juce::StringArray prefixes { "first", "second" };
    juce::OwnedArray<juce::ChildProcess> writers;
    for (const auto& prefix : prefixes)
    {
        // A child inherits the environment as it is when it starts.
        ::setenv (writerPrefixVariable, prefix.toRawUTF8(), 1);
        auto* writer = writers.add (new juce::ChildProcess());
        ASSERT_TRUE (writer->start (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                        "--gtest_filter=SharedSettingsFileLock.DISABLED_ChildWriter" }));
    }
    ::unsetenv (writerPrefixVariable);
    ::unsetenv (writerFolderVariable);

    for (auto* writer : writers)
    {
        const auto output = writer->readAllProcessOutput();
        ASSERT_TRUE (writer->waitForProcessToFinish (60000));
        EXPECT_EQ (writer->getExitCode(), 0u) << output;
    }

    const auto file = folder.getFile().getChildFile ("Kalder Audio/KalderUI.settings");
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr) << file.getFullPathName();

    juce::StringArray stored;
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("val") == "1")
            stored.add (value->getStringAttribute ("name"));

    for (const auto& prefix : prefixes)
        for (int i = 0; i < keysPerWriter; ++i)
            EXPECT_TRUE (stored.contains (prefix + juce::String (i))) << prefix << i << " was overwritten";
}

// A DAW keeps its copy for as long as a window is open; what the user chose meanwhile in another process
// shows at the next read, and the next write keeps it.
TEST (SharedSettingsFileLock, AHolderReadsAnotherProcessesSaveAndKeepsIt)
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    plexa::ui::Settings settings;
    settings.setBool ("mine", true);
    ASSERT_FALSE (settings.getBool ("elsewhere0", false));

    juce::StringPairArray child;
    child.set (writerPrefixVariable, "elsewhere");
    child.set (writerFolderVariable, configHome);
    nimb::testing::runChildTest ("SharedSettingsFileLock.DISABLED_ChildWriter", child);

    EXPECT_TRUE (settings.getBool ("elsewhere0", false));
    settings.setBool ("mineAgain", true);

    const auto xml = juce::parseXML (juce::File (configHome).getChildFile ("Kalder Audio/KalderUI.settings"));
    ASSERT_NE (xml, nullptr);
    juce::StringArray stored;
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        stored.add (value->getStringAttribute ("name"));
    for (const auto* key : { "mine", "mineAgain", "elsewhere0", "elsewhere29" })
        EXPECT_TRUE (stored.contains (key)) << key;
}

// The shared settings file between processes: a DAW and its sandboxed plug-in
// scanner, or two DAWs, each hold their own copy of the file in memory.

#include "common/ChildTestRun.h"
#include "toolkit/ui/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace
{
constexpr const char* holderMarkerVariable = "PLEXA_SETTINGS_TEST_HOLDER_MARKER";
constexpr const char* unreadableVariable = "PLEXA_SETTINGS_TEST_UNREADABLE";
constexpr uid_t nobody = 65534;

juce::File settingsFileIn (const juce::String& configHome) { return juce::File (configHome).getChildFile ("Kalder Audio/KalderUI.settings"); }

juce::File settingsFile() { return settingsFileIn (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})); }

juce::File lockFile() { return settingsFile().getSiblingFile ("KalderUI.settings.lock"); }

// Collects what the settings code says in the log.
struct LogCapture : juce::Logger
{
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};
} // namespace

// Runs only as a child of the test below: holds the settings lock for four
// seconds inside a change, as a process stuck in its save would, after
// saying so through a marker file.
TEST (SharedSettingsFileLock, DISABLED_ChildHoldsTheLock)
{
    const auto marker = juce::SystemStats::getEnvironmentVariable (holderMarkerVariable, {});
    if (marker.isEmpty())
        GTEST_SKIP() << "runs only as a child of AChangeWaitsForAHeldLockAtMostTwoSecondsAndSavesNothing";
    ::setenv ("XDG_CONFIG_HOME", juce::SystemStats::getEnvironmentVariable (writerFolderVariable, {}).toRawUTF8(), 1);

    plexa::ui::detail::SharedSettingsFile file;
    EXPECT_TRUE (file.update ([&] (juce::PropertySet& user) {
        user.setValue ("holder", "1");
        juce::File (marker).create();
        juce::Thread::sleep (4000);
    }));
}

// Another process holding the lock for seconds: a change waits for it two
// seconds at most, then saves nothing, so it never writes its stale copy over
// the holder's save.
TEST (SharedSettingsFileLock, AChangeWaitsForAHeldLockAtMostTwoSecondsAndSavesNothing)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto marker = folder.getFile().getChildFile ("holding");
    const auto configHome = folder.getFile().getFullPathName();

    // This process has the file open before the holder takes the lock, as an editor would.
    const auto ownHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    ::setenv ("XDG_CONFIG_HOME", configHome.toRawUTF8(), 1);
    auto waiter = std::make_unique<plexa::ui::Settings>();
    ::setenv ("XDG_CONFIG_HOME", ownHome.toRawUTF8(), 1);
    ASSERT_NE (waiter->userSettings(), nullptr);

    ::setenv (holderMarkerVariable, marker.getFullPathName().toRawUTF8(), 1);
    ::setenv (writerFolderVariable, configHome.toRawUTF8(), 1);
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess holder;
    const bool started = holder.start (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                           "--gtest_filter=SharedSettingsFileLock.DISABLED_ChildHoldsTheLock" });
    ::unsetenv (holderMarkerVariable);
    ::unsetenv (writerFolderVariable);
    ASSERT_TRUE (started);

    for (int waited = 0; ! marker.exists() && waited < 20000; waited += 10)
        juce::Thread::sleep (10);
    ASSERT_TRUE (marker.exists()) << holder.readAllProcessOutput();

    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    const bool saved = waiter->setBool ("waiter", true);
    const auto waitedMs = juce::Time::getMillisecondCounterHiRes() - startedAt;
    waiter.reset();

    const auto output = holder.readAllProcessOutput();
    ASSERT_TRUE (holder.waitForProcessToFinish (60000));
    EXPECT_EQ (holder.getExitCode(), 0u) << output;

    EXPECT_FALSE (saved);
    EXPECT_LT (waitedMs, 3500.0) << "it waited for the holder";
    const auto xml = juce::parseXML (settingsFileIn (configHome));
    ASSERT_NE (xml, nullptr);
    juce::StringArray stored;
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        stored.add (value->getStringAttribute ("name"));
    EXPECT_EQ (stored.joinIntoString (","), "holder") << "the holder's save was written over, or the unsaved change written";
}

// Runs only as a child of the test below, which it needs root to start:
// opens the settings as another user while the file is readable, then finds
// it unreadable at its next change.
TEST (SharedSettingsFileLock, DISABLED_ChildFindsTheFileUnreadable)
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable (unreadableVariable, {});
    if (configHome.isEmpty())
        GTEST_SKIP() << "runs only as a child of AFileItCannotReadIsNeverWrittenOver";
    ::setenv ("XDG_CONFIG_HOME", configHome.toRawUTF8(), 1);

    ASSERT_EQ (::setegid (nobody), 0);
    ASSERT_EQ (::seteuid (nobody), 0);
    plexa::ui::Settings settings;
    ASSERT_TRUE (settings.getBool ("kept", false));

    // The saved user ID is still root's: only the file's mode changes, as
    // its owner could change it.
    ASSERT_EQ (::seteuid (0), 0);
    ASSERT_EQ (::chmod (settingsFileIn (configHome).getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_EQ (::seteuid (nobody), 0);

    EXPECT_FALSE (settings.setBool ("written", true));
}

TEST (SharedSettingsFileLock, AFileItCannotReadIsNeverWrittenOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to read as another user";

    const juce::TemporaryFile folder;
    const auto file = settingsFileIn (folder.getFile().getFullPathName());
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    for (const auto& open : { folder.getFile(), file.getParentDirectory() })
        ASSERT_EQ (::chmod (open.getFullPathName().toRawUTF8(), 0777), 0);
    const juce::String content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"kept\" val=\"1\"/></PROPERTIES>\n";
    ASSERT_TRUE (file.replaceWithText (content));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
    const auto before = file.loadFileAsString();

    juce::StringPairArray child;
    child.set (unreadableVariable, folder.getFile().getFullPathName());
    nimb::testing::runChildTest ("SharedSettingsFileLock.DISABLED_ChildFindsTheFileUnreadable", child);

    EXPECT_EQ (file.loadFileAsString(), before);
}

// Several values go to disk in one save: another process reading meanwhile
// sees all of them or none, never half an answer.
TEST (SharedSettingsFileLock, SeveralValuesAreSavedInOneStep)
{
    plexa::ui::Settings settings;
    ASSERT_TRUE (settings.setBool ("first", true));

    const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, settingsFile().getParentDirectory().getFullPathName().toRawUTF8(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);

    juce::StringPairArray values;
    for (int i = 0; i < 20; ++i)
        values.set ("answer" + juce::String (i), juce::String (i));
    EXPECT_TRUE (settings.setValues (values));

    int saves = 0;
    alignas (inotify_event) char buffer[65536];
    for (ssize_t n; (n = ::read (watch, buffer, sizeof (buffer))) > 0;)
        for (auto* at = buffer; at < buffer + n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (at);
            if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && juce::String (event->name) == settingsFile().getFileName())
                ++saves;
            at += sizeof (inotify_event) + event->len;
        }
    ::close (watch);

    EXPECT_EQ (saves, 1);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (settings.getText ("answer" + juce::String (i), {}), juce::String (i));
}

// Something other than the user's own lock file in the lock's place: nothing
// is saved, every change says so, and the log says it once.
TEST (SharedSettingsFileLock, ALockItCannotTakeMeansNotSavedSaidOnce)
{
    const auto lock = lockFile();
    const auto elsewhere = settingsFile().getSiblingFile ("elsewhere");

    struct Case
    {
        const char* label;
        std::function<bool()> block; // false: cannot be set up here
    };
    const Case cases[] = {
        { "a folder", [&] { return lock.createDirectory().wasOk(); } },
        { "a link to nothing", [&] { return ::symlink ("nowhere", lock.getFullPathName().toRawUTF8()) == 0; } },
        { "a link to a file of the user's", [&] { return elsewhere.replaceWithText ("x") && ::symlink (elsewhere.getFullPathName().toRawUTF8(), lock.getFullPathName().toRawUTF8()) == 0; } },
        { "a FIFO", [&] { return ::mkfifo (lock.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "another user's file", [&] {
              return ::geteuid() == 0 && lock.replaceWithText ("") && ::chown (lock.getFullPathName().toRawUTF8(), nobody, nobody) == 0;
          } },
    };

    {
        plexa::ui::Settings settings;
        ASSERT_TRUE (settings.setBool ("before", true));
    }
    const auto before = settingsFile().loadFileAsString();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ::unlink (lock.getFullPathName().toRawUTF8());
        lock.deleteRecursively();
        if (! c.block())
        {
            std::cerr << "[          ] " << c.label << ": cannot be set up here (needs root)\n";
            continue;
        }

        LogCapture log;
        {
            plexa::ui::Settings settings;
            EXPECT_FALSE (settings.setBool ("blocked", true));
            EXPECT_FALSE (settings.setBool ("blockedAgain", true));
        }
        EXPECT_EQ (settingsFile().loadFileAsString(), before) << "saved without the lock";
        EXPECT_EQ (log.messages.size(), 1) << log.messages.joinIntoString ("\n");
        EXPECT_TRUE (log.messages[0].contains ("not saved")) << log.messages[0];
    }

    ::unlink (lock.getFullPathName().toRawUTF8());
    lock.deleteRecursively();
    elsewhere.deleteFile();
}

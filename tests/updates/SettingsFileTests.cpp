#include "LocalHttpServer.h"
#include "common/ChildTestRun.h"
#include "toolkit/ui/Settings.h"
#include "updates/Checker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using plexa::ui::Settings;

namespace
{
    juce::String environment (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? juce::String (value) : juce::String();
    }

    juce::File settingsFile()
    {
        return juce::File (environment ("XDG_CONFIG_HOME")).getChildFile ("Kalder Audio/KalderUI.settings");
    }

    juce::String storedText (const juce::String& key)
    {
        if (auto xml = juce::parseXML (settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");

        return "<absent>";
    }

    juce::Array<juce::File> setAsideFiles()
    {
        return settingsFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false,
                                                                  "KalderUI.settings.bad-*");
    }

    void removeSetAsideFiles()
    {
        for (const auto& file : setAsideFiles())
            ::unlink (file.getFullPathName().toRawUTF8());
    }

    constexpr const char* childKeyVariable = "NIMB_SETTINGS_CHILD_KEY";
    constexpr const char* childValueVariable = "NIMB_SETTINGS_CHILD_VALUE";
    constexpr const char* childConfigVariable = "NIMB_SETTINGS_CHILD_CONFIG_HOME";

    // Stores one flag from a second process, as the options menu of another DAW would.
    void storeFlagFromAnotherProcess (const juce::String& key, bool value)
    {
        juce::StringPairArray child;
        child.set (childKeyVariable, key);
        child.set (childValueVariable, value ? "1" : "0");
        child.set (childConfigVariable, environment ("XDG_CONFIG_HOME"));
        nimb::testing::runChildTest ("SettingsChild.DISABLED_StoresAFlag", child);
    }

    const std::string goodAnswer = R"({"latest":"1.2.0","page":"https://kalder.audio/nimb"})";
}

// Runs only as the second process of the tests below (disabled otherwise).
TEST (SettingsChild, DISABLED_StoresAFlag)
{
    const auto key = environment (childKeyVariable);
    if (key.isEmpty())
        GTEST_SKIP() << "runs only as a child of the settings tests";

    // The test binary's own scratch home replaced the parent's folder; take it back.
    ::setenv ("XDG_CONFIG_HOME", environment (childConfigVariable).toRawUTF8(), 1);
    Settings().setBool (key, environment (childValueVariable) == "1");
}

TEST (SharedSettingsFile, LivesInTheUsersConfigFolder)
{
    const auto home = environment ("HOME");
    const auto config = environment ("XDG_CONFIG_HOME");

    struct Case { const char* xdgConfigHome; juce::String folder; };

    const Case cases[] = {
        { config.toRawUTF8(), config },
        { nullptr, home + "/.config" },
        { "", home + "/.config" },
        { "relative/config", home + "/.config" },
    };

    for (const auto& c : cases)
    {
        if (c.xdgConfigHome != nullptr)
            ::setenv ("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
        else
            ::unsetenv ("XDG_CONFIG_HOME");

        // Each handle here is the only one, so each builds the shared file afresh from the environment.
        Settings settings;
        ASSERT_NE (settings.userSettings(), nullptr);
        EXPECT_EQ (settings.userSettings()->getFile().getFullPathName(), c.folder + "/Kalder Audio/KalderUI.settings")
            << (c.xdgConfigHome != nullptr ? c.xdgConfigHome : "unset");
    }

    ::setenv ("XDG_CONFIG_HOME", config.toRawUTF8(), 1);
}

TEST (SharedSettingsFile, WritesAtOnceSharesOneCopyAndReloadsAfterTheLastHandle)
{
    {
        Settings editor, other;
        EXPECT_TRUE (editor.getBool ("flagA", true));

        editor.setBool ("flagA", false);
        EXPECT_EQ (storedText ("flagA"), "0"); // on disk before any deferred save could run
        EXPECT_FALSE (other.getBool ("flagA", true));
        EXPECT_TRUE (other.getBool ("FlagA", true)); // keys are case-sensitive

        editor.setBool ("flagA", true);
        EXPECT_EQ (storedText ("flagA"), "1");
    }

    // With every handle gone the next one reads the file again, including edits made meanwhile.
    juce::PropertiesFile edited (settingsFile(), plexa::ui::detail::settingsFileOptions());
    edited.setValue ("flagA", "0");
    edited.setValue ("flagB", "yes");
    edited.setValue ("flagC", "2");
    ASSERT_TRUE (edited.save());

    Settings reopened;
    EXPECT_FALSE (reopened.getBool ("flagA", true));
    EXPECT_FALSE (reopened.getBool ("flagB", true)); // not an integer
    EXPECT_TRUE (reopened.getBool ("flagC", false));
}

// JUCE's parser recurses once per nesting level without a bound (40,000 levels overflow even the main
// thread's 8 MB stack) and reads past the end of a reference cut short, so such a file must never reach it;
// neither should one no settings file could grow to. It is kept beside, renamed.
TEST (SharedSettingsFile, AFileJuceCannotReadSafelyIsSetAsideAndDefaultsRule)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    const std::string tooltipsOff = "  <VALUE name=\"showTooltips\" val=\"0\"/>\n";
    const auto repeated = [] (const std::string& piece, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };

    const struct
    {
        const char* label;
        std::string bytes;
        bool setAside;
    } cases[] = {
        { "nested 40,000 deep", head + tooltipsOff + repeated ("<VALUE>", 40000), true },
        { "nested 2,000 deep", head + tooltipsOff + repeated ("<a>", 2000) + repeated ("</a>", 2000) + "</PROPERTIES>", true },
        { "larger than any settings file",
          head + tooltipsOff + repeated ("  <VALUE name=\"padding\" val=\"" + std::string (100, 'x') + "\"/>\n", 700) + "</PROPERTIES>", true },
        { "an entity of its own",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES [<!ENTITY a \"0\">]>\n<PROPERTIES><VALUE name=\"showTooltips\" val=\"&a;\"/></PROPERTIES>", true },
        { "a reference cut short", head + "  <VALUE name=\"showTooltips\" val=\"0&#x", true },
        { "a value nested 2,000 deep, which JUCE's save would parse",
          head + tooltipsOff + "  <VALUE name=\"note\" val=\"" + repeated ("&lt;a&gt;", 2000) + "\"/>\n</PROPERTIES>", true },
        { "not UTF-8", head + tooltipsOff + "  <VALUE name=\"note\" val=\"\xff\"/>\n</PROPERTIES>", true },
        { "another document", "<OTHER>" + tooltipsOff + "</OTHER>", true },
        { "empty", "", false },
    };

    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    removeSetAsideFiles();
    for (const auto& c : cases)
    {
        settingsFile().deleteFile();
        ASSERT_TRUE (settingsFile().create().wasOk());
        ASSERT_TRUE (c.bytes.empty() || settingsFile().replaceWithData (c.bytes.data(), c.bytes.size()));

        {
            Settings settings;
            EXPECT_TRUE (settings.getBool ("showTooltips", true)) << c.label;

            const auto aside = setAsideFiles();
            ASSERT_EQ (aside.size(), c.setAside ? 1 : 0) << c.label;
            if (c.setAside)
            {
                juce::MemoryBlock kept;
                EXPECT_TRUE (aside[0].loadFileAsData (kept) && kept == juce::MemoryBlock (c.bytes.data(), c.bytes.size())) << c.label;
            }

            // The next save starts a fresh file.
            settings.setBool ("showTooltips", false);
            EXPECT_EQ (storedText ("showTooltips"), "0") << c.label;
        }

        removeSetAsideFiles();
        settingsFile().deleteFile();
    }
}

// Opening a FIFO for reading waits until someone opens it for writing: an editor would hang in its
// constructor for ever. A writer that manages to open the FIFO (without waiting) proves that a reader had it
// open; it then lets that reader go on.
TEST (SharedSettingsFile, AFifoInItsPlaceIsSetAsideUnopened)
{
    const auto file = settingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    file.deleteFile();
    removeSetAsideFiles();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);

    // A second name for the FIFO, which stays a FIFO whatever is done to the first.
    const auto fifo = file.getSiblingFile ("fifo-link");
    fifo.deleteFile();
    ASSERT_EQ (::link (file.getFullPathName().toRawUTF8(), fifo.getFullPathName().toRawUTF8()), 0);

    std::atomic<bool> done { false };
    bool tooltips = false;
    std::thread editor ([&]
    {
        Settings settings;
        tooltips = settings.getBool ("showTooltips", true);
        settings.setBool ("showTooltips", false);
        done = true;
    });

    int readersReleased = 0;
    while (! done)
    {
        const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
        {
            ++readersReleased;
            ::close (writer);
        }
        juce::Thread::sleep (5);
    }
    editor.join();

    EXPECT_EQ (readersReleased, 0);
    EXPECT_TRUE (tooltips);
    const auto aside = setAsideFiles();
    ASSERT_EQ (aside.size(), 1);
    struct stat info {};
    EXPECT_TRUE (::stat (aside[0].getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
    EXPECT_EQ (storedText ("showTooltips"), "0");

    fifo.deleteFile();
    removeSetAsideFiles();
    file.deleteFile();
}

// A file that keeps going bad (a broken sync tool, another program writing there) cannot fill the folder:
// of the files set aside, the newest few stay.
TEST (SharedSettingsFile, KeepsTheNewestFewFilesItSetAside)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    removeSetAsideFiles();
    constexpr int badFiles = 7;
    for (int i = 0; i < badFiles; ++i)
    {
        ASSERT_TRUE (settingsFile().replaceWithText ("not settings " + juce::String (i)));
        Settings settings;
        EXPECT_TRUE (settings.getBool ("showTooltips", true));
    }

    juce::StringArray kept;
    for (const auto& file : setAsideFiles())
        kept.add (file.loadFileAsString());
    kept.sort (false);
    EXPECT_EQ (kept.joinIntoString (", "), "not settings 4, not settings 5, not settings 6");

    removeSetAsideFiles();
    settingsFile().deleteFile();
}

// A settings file kept with the user's other dotfiles and linked into place stays linked, and the file
// keeps who may read it.
TEST (SharedSettingsFile, ALinkedFileStaysLinkedAndAFileKeepsItsMode)
{
    const auto file = settingsFile();
    const auto dotfile = file.getParentDirectory().getSiblingFile ("dotfiles").getChildFile ("KalderUI.settings");
    ASSERT_TRUE (dotfile.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

    for (const bool linked : { true, false })
    {
        for (const mode_t mode : { mode_t (0600), mode_t (0644) })
        {
            SCOPED_TRACE ((linked ? "linked, mode " : "mode ") + std::to_string (mode));
            file.deleteFile();
            const auto& stored = linked ? dotfile : file;
            ASSERT_TRUE (stored.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"mine\" val=\"1\"/></PROPERTIES>"));
            ASSERT_EQ (::chmod (stored.getFullPathName().toRawUTF8(), mode), 0);
            if (linked)
            {
                ASSERT_EQ (::symlink (dotfile.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
            }

            {
                Settings settings;
                EXPECT_TRUE (settings.setBool ("showTooltips", false));
            }

            struct stat info {};
            ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (S_ISLNK (info.st_mode), linked) << "the link was replaced by a file";
            ASSERT_EQ (::stat (stored.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (info.st_mode & 07777, mode);
            EXPECT_EQ (storedText ("showTooltips"), "0");
            EXPECT_EQ (storedText ("mine"), "1");
        }
    }

    file.deleteFile();
    dotfile.deleteFile();
}

// The update check stores its answer and a dismissal from its own copy of the file; a choice made meanwhile
// in another process (no update checks) must survive both, and this process must follow it.
TEST (UpdateCheckerSettings, AnAnswerAndADismissalKeepAnotherProcessesChoice)
{
    LocalHttpServer server ([] (const std::string&) { return LocalHttpServer::response (200, goodAnswer); });
    Settings().setBool ("checkForUpdates", true);

    kalder::updates::Checker checker;
    checker.configure ("Elsewhere", "1.1.13", server.url ("/api/updates"));
    ASSERT_TRUE (checker.isEnabled());

    storeFlagFromAnotherProcess ("checkForUpdates", false);
    EXPECT_FALSE (checker.isEnabled());

    ASSERT_TRUE (checker.run());
    checker.dismiss();

    EXPECT_EQ (storedText ("checkForUpdates"), "0");
    EXPECT_EQ (storedText ("updates.Elsewhere.latest"), "1.2.0");
    EXPECT_EQ (storedText ("updates.Elsewhere.dismissed"), "1.2.0");

    Settings().setBool ("checkForUpdates", true);
}

// The update worker stores answers and dismissals while the message thread toggles options: every change of
// either reaches the file, and neither thread changes the shared copy while the other reads or reloads it.
TEST (UpdateCheckerSettings, TheWorkerAndTheMenuWritingAtOnceLoseNothing)
{
    LocalHttpServer server ([] (const std::string&) { return LocalHttpServer::response (200, goodAnswer); });
    kalder::updates::Checker checker;
    checker.configure ("Together", "1.1.13", server.url ("/api/updates"));
    constexpr int rounds = 40;

    std::thread worker ([&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            checker.run();
            checker.dismiss();
        }
    });

    Settings menu;
    for (int i = 0; i < rounds; ++i)
    {
        menu.setBool ("together" + juce::String (i), true);
        EXPECT_TRUE (menu.getBool ("together" + juce::String (i), false));
    }
    worker.join();

    for (int i = 0; i < rounds; ++i)
        EXPECT_EQ (storedText ("together" + juce::String (i)), "1") << i;
    EXPECT_EQ (storedText ("updates.Together.latest"), "1.2.0");
    EXPECT_EQ (storedText ("updates.Together.dismissed"), "1.2.0");
}

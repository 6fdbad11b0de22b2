#include "toolkit/ui/Settings.h"

#include <gtest/gtest.h>
#include <cstdlib>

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

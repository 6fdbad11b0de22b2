// cmake --install and scripts/install.sh into scratch folders: every file where
// hosts and desktops look for it, the plug-ins loadable from there, and the
// removal taking away exactly what the install put down.

#include "install/InstalledTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using nimb::test::filesUnder;
using nimb::test::run;

class Install : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("nimb-install");
        ASSERT_TRUE (root.createDirectory());
        home = root.getChildFile ("home");
        ASSERT_TRUE (home.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    // Runs with HOME pointing at the scratch home, as that user would.
    nimb::test::CommandResult runAsUser (const juce::StringArray& command)
    {
        juce::StringArray arguments { "/usr/bin/env", "HOME=" + home.getFullPathName() };
        arguments.addArray (command);
        return run (arguments);
    }

    static void expectIcon (const juce::File& file, int size)
    {
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid()) << file.getFullPathName();
        EXPECT_EQ (image.getWidth(), size);
        EXPECT_EQ (image.getHeight(), size);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the corners are transparent";
        EXPECT_EQ (image.getPixelAt (size / 2, size / 2).getAlpha(), 255);
    }

    static bool isExecutable (const juce::File& file)
    {
        const auto permissions = std::filesystem::status (file.getFullPathName().toStdString()).permissions();
        return (permissions & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
    }

    juce::File root, home;
};
} // namespace

TEST_F (Install, ForTheUserPutsEachFormatWhereHostsLookAndUninstallTakesExactlyThatAway)
{
    // Another maker's plug-in and documents, which must outlive ours.
    ASSERT_TRUE (home.getChildFile (".vst3/Other.vst3/Contents/x86_64-linux/Other.so").create());
    ASSERT_TRUE (home.getChildFile (".local/share/doc/other/README").create());
    const auto before = filesUnder (home);

    // The prefix a user gets by default, named because the tests may run as root.
    const auto prefix = home.getChildFile (".local").getFullPathName();
    const auto installed = runAsUser ({ NIMB_SOURCE_DIR "/scripts/install.sh", "--no-build", "--build-dir", NIMB_BUILD_DIR, "--prefix", prefix });
    ASSERT_EQ (installed.exitCode, 0) << installed.output;

    auto expected = nimb::test::expectedFiles (".vst3", ".lv2", ".clap", ".local");
    expected.insert (".local/share/nimb-reverb/installed-files");
    expected.insert (before.begin(), before.end());
    EXPECT_EQ (filesUnder (home), expected);

    const auto command = home.getChildFile (".local/bin/nimb-reverb");
    EXPECT_TRUE (isExecutable (command));
    const auto entry = home.getChildFile (".local/share/applications/nimb-reverb.desktop").loadFileAsString();
    EXPECT_TRUE (entry.contains ("\nExec=" + command.getFullPathName() + "\n")) << entry;
    EXPECT_TRUE (entry.contains ("\nIcon=nimb-reverb\n")) << entry;
    expectIcon (home.getChildFile (".local/share/icons/hicolor/48x48/apps/nimb-reverb.png"), 48);
    expectIcon (home.getChildFile (".local/share/icons/hicolor/256x256/apps/nimb-reverb.png"), 256);

    nimb::test::expectLv2DescriptionValidates (home.getChildFile (".lv2/Nimb Reverb.lv2"));
    nimb::test::expectPluginsLoadFrom (home.getChildFile (".vst3"), home.getChildFile (".lv2"), home.getChildFile (".clap"));

    const auto removed = runAsUser ({ NIMB_SOURCE_DIR "/scripts/install.sh", "--uninstall", "--prefix", prefix });
    ASSERT_EQ (removed.exitCode, 0) << removed.output;
    EXPECT_EQ (filesUnder (home), before);
    EXPECT_FALSE (home.getChildFile (".vst3/Nimb Reverb.vst3").exists());
    EXPECT_FALSE (home.getChildFile (".lv2/Nimb Reverb.lv2").exists());
    EXPECT_FALSE (home.getChildFile (".local/share/doc/nimb-reverb").exists());
    EXPECT_TRUE (home.getChildFile (".vst3").isDirectory()) << "the user's plug-in folder went with ours";
}

TEST_F (Install, UnderAPrefixUsesTheSystemWideLayout)
{
    const auto prefix = root.getChildFile ("usr");
    const auto installed = runAsUser ({ NIMB_CMAKE_COMMAND, "--install", NIMB_BUILD_DIR, "--prefix", prefix.getFullPathName() });
    ASSERT_EQ (installed.exitCode, 0) << installed.output;

    EXPECT_EQ (filesUnder (prefix), nimb::test::expectedFiles ("lib/vst3", "lib/lv2", "lib/clap", ""));
    EXPECT_TRUE (filesUnder (home).empty()) << "a prefix install put files in the home folder";

    const auto entry = prefix.getChildFile ("share/applications/nimb-reverb.desktop").loadFileAsString();
    EXPECT_TRUE (entry.contains ("\nExec=" + prefix.getChildFile ("bin/nimb-reverb").getFullPathName() + "\n")) << entry;
    EXPECT_FALSE (isExecutable (prefix.getChildFile ("lib/vst3/Nimb Reverb.vst3/Contents/x86_64-linux/Nimb Reverb.so")));
    EXPECT_EQ (prefix.getChildFile ("lib/lv2/Nimb Reverb.lv2/dsp.ttl").loadFileAsString(),
               juce::File (NIMB_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString());
}

TEST_F (Install, EveryPictureAnInstalledPageShowsIsAnImageBesideIt)
{
    const auto prefix = root.getChildFile ("usr");
    const auto installed = runAsUser ({ NIMB_CMAKE_COMMAND, "--install", NIMB_BUILD_DIR, "--prefix", prefix.getFullPathName() });
    ASSERT_EQ (installed.exitCode, 0) << installed.output;

    // The pages a reader opens where they are installed, and how many pictures each shows at least
    // (a page whose links were not found at all must not pass for one without pictures).
    struct Page
    {
        const char* path;
        int fewestPictures;
    };

    const auto docs = prefix.getChildFile ("share/doc/nimb-reverb");

    for (const auto& page : { Page { "README.md", 1 }, Page { "docs/manual.md", 5 } })
    {
        SCOPED_TRACE (page.path);
        const auto file = docs.getChildFile (page.path);
        ASSERT_TRUE (file.existsAsFile());
        const auto pictures = nimb::test::picturesShownBy (file);
        EXPECT_GE (pictures.size(), page.fewestPictures);

        for (const auto& picture : pictures)
            EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file.getParentDirectory().getChildFile (picture)).isValid())
                << picture << " does not open as an image where the page is installed";
    }
}

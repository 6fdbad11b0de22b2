// The Debian package that scripts/package.sh writes (CTest builds it first):
// its control fields, its contents, the plug-ins loaded from it unpacked into
// a scratch root, and what lintian says of it.

#include "install/InstalledTree.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace
{
using nimb::test::run;

const juce::File package { NIMB_PACKAGE_FILE };

juce::String field (const char* name)
{
    return run ({ "dpkg-deb", "--field", package.getFullPathName(), name }).output.trim();
}

class DebianPackage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! nimb::test::isInstalled ("dpkg-deb"))
            GTEST_SKIP() << "dpkg-deb is not installed";
        ASSERT_TRUE (package.existsAsFile()) << package.getFullPathName() << " was not built (scripts/package.sh)";
    }
};
} // namespace

TEST_F (DebianPackage, NamesItselfItsMaintainerAndWhatItNeeds)
{
    EXPECT_EQ (field ("Package"), "nimb-reverb");
    EXPECT_EQ (field ("Version"), NIMB_VERSION);
    EXPECT_EQ (field ("Architecture"), run ({ "dpkg", "--print-architecture" }).output.trim());
    EXPECT_EQ (field ("Section"), "sound");
    EXPECT_TRUE (std::regex_match (field ("Maintainer").toStdString(), std::regex (".+ <[^ @]+@[^ @]+>"))) << field ("Maintainer");
    EXPECT_TRUE (field ("Description").startsWith ("algorithmic reverb plug-in"));

    // The linker's needs, worked out by dpkg-shlibdeps, and the X libraries JUCE opens itself.
    std::set<juce::String> depends;
    for (const auto& dependency : juce::StringArray::fromTokens (field ("Depends"), ",", ""))
        depends.insert (dependency.upToFirstOccurrenceOf ("(", false, false).trim());
    for (const auto* needed : { "libc6", "libstdc++6", "libasound2", "libcurl4", "libfreetype6", "libx11-6", "libxext6", "libxrandr2" })
        EXPECT_EQ (depends.count (needed), 1u) << needed << " missing from " << field ("Depends");
    // JACK is opened when the application runs, so the linker's list does not name it.
    EXPECT_TRUE (field ("Recommends").contains ("libjack-jackd2-0 | libjack-0.125")) << field ("Recommends");
    // Nothing shipped reads or writes audio files.
    for (const auto* unused : { "libflac12", "libvorbis0a", "libvorbisenc2", "libvorbisfile3", "libogg0" })
        EXPECT_EQ (depends.count (unused), 0u) << unused << " in " << field ("Depends");
}

// Nothing in the package is a library on the linker's path, so installing and removing it runs no
// script (an ldconfig call on removal left the package in state "rc").
TEST_F (DebianPackage, RunsNoMaintainerScripts)
{
    const auto control = juce::File::createTempFile ("nimb-package-control");
    const auto extracted = run ({ "dpkg-deb", "--control", package.getFullPathName(), control.getFullPathName() });
    ASSERT_EQ (extracted.exitCode, 0) << extracted.output;
    for (const auto* script : { "preinst", "postinst", "prerm", "postrm", "triggers" })
        EXPECT_FALSE (control.getChildFile (script).exists()) << script << ":\n" << control.getChildFile (script).loadFileAsString();
    control.deleteRecursively();
}

// Each plug-in's binary offers its host the format's entry points and nothing else; the application
// exports nothing a host would look for.
TEST_F (DebianPackage, EachBinaryExportsOnlyItsFormatsEntryPoints)
{
    if (! nimb::test::isInstalled ("nm"))
        GTEST_SKIP() << "nm is not installed (binutils)";

    const auto root = juce::File::createTempFile ("nimb-package");
    ASSERT_TRUE (root.createDirectory());
    ASSERT_EQ (run ({ "dpkg-deb", "-x", package.getFullPathName(), root.getFullPathName() }).exitCode, 0);

    struct Binary
    {
        const char* path;
        std::set<juce::String> exports;
    };
    const Binary binaries[] = {
        { "usr/lib/vst3/Nimb Reverb.vst3/Contents/x86_64-linux/Nimb Reverb.so", { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
        { "usr/lib/lv2/Nimb Reverb.lv2/libNimb Reverb.so", { "lv2_descriptor", "lv2ui_descriptor" } },
        { "usr/lib/clap/Nimb Reverb.clap", { "clap_entry" } },
    };
    for (const auto& binary : binaries)
    {
        const auto file = root.getChildFile (binary.path);
        if (! file.existsAsFile() && juce::String (binary.path).endsWith (".clap"))
            continue; // a build without the CLAP's JUCE extensions
        std::set<juce::String> exported;
        for (const auto& line : juce::StringArray::fromLines (run ({ "nm", "-D", "--defined-only", file.getFullPathName() }).output))
            if (line.isNotEmpty())
                exported.insert (line.fromLastOccurrenceOf (" ", false, false));
        EXPECT_EQ (exported, binary.exports) << binary.path;
    }
    root.deleteRecursively();
}

TEST_F (DebianPackage, HoldsTheSystemWideTreeAndItsPluginsLoadFromIt)
{
    // Every file of the package, by path, with its mode and owner.
    std::set<juce::String> files;
    const std::regex entry (R"(^(\S+)\s+(\S+)\s+\d+\s+\S+\s+\S+\s+\./(.*)$)");
    for (const auto& line : juce::StringArray::fromLines (run ({ "dpkg-deb", "--contents", package.getFullPathName() }).output))
    {
        std::smatch match;
        const auto text = line.toStdString();
        if (! std::regex_match (text, match, entry) || match[1].str()[0] != '-')
            continue;
        const juce::String path (match[3].str());
        files.insert (path);
        EXPECT_EQ (match[2].str(), "root/root") << path;
        const bool program = path == "usr/bin/nimb-reverb";
        EXPECT_EQ (match[1].str(), program ? "-rwxr-xr-x" : "-rw-r--r--") << path;
    }
    EXPECT_EQ (files, nimb::test::expectedFiles ("usr/lib/vst3", "usr/lib/lv2", "usr/lib/clap", "usr"));

    const auto root = juce::File::createTempFile ("nimb-package");
    ASSERT_TRUE (root.createDirectory());
    const auto unpacked = run ({ "dpkg-deb", "-x", package.getFullPathName(), root.getFullPathName() });
    ASSERT_EQ (unpacked.exitCode, 0) << unpacked.output;

    const auto lib = root.getChildFile ("usr/lib");
    nimb::test::expectLv2DescriptionValidates (lib.getChildFile ("lv2/Nimb Reverb.lv2"));
    nimb::test::expectPluginsLoadFrom (lib.getChildFile ("vst3"), lib.getChildFile ("lv2"), lib.getChildFile ("clap"));
    root.deleteRecursively();
}

// Errors and warnings both: the ldconfig calls CPack once added were warnings.
TEST_F (DebianPackage, LintianFindsNoErrorsOrWarnings)
{
    if (! nimb::test::isInstalled ("lintian"))
        GTEST_SKIP() << "lintian is not installed (scripts/setup.sh installs it)";

    const auto report = run ({ "lintian", "--tag-display-limit", "0", package.getFullPathName() });
    for (const auto& line : juce::StringArray::fromLines (report.output))
        EXPECT_FALSE (line.startsWith ("E: ") || line.startsWith ("W: ")) << line;
    RecordProperty ("lintian", report.output.toStdString());
}

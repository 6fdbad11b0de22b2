/*
 * Helpers for the install tests: running commands with their output captured, listing a tree as
 * relative file paths, reading picture links out of Markdown pages, building the file set a layout
 * is expected to hold, and loading the installed plug-ins in each format. expectedFiles feeds the
 * source pages through picturesShownBy, so every picture a page links to is expected under the
 * installed doc folder, at the same place relative to the page. Loading goes through JUCE's VST3
 * and LV2 hosting and, when CLAP support is built, through a CLAP module and instance.
 */
#include "install/InstalledTree.h"

#if NIMB_HAS_CLAP
 #include "clap/ClapHost.h"
#endif

#include <gtest/gtest.h>

#include <cmath>

namespace nimb::test
{
// All output is read before waiting, so the timeout only starts once the child has closed its
// output. exitCode stays as CommandResult sets it when the process cannot start or outlasts
// timeoutMs.
CommandResult run (const juce::StringArray& arguments, int timeoutMs)
{
    juce::ChildProcess process;
    CommandResult result;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        result.output = "could not start " + arguments[0];
        return result;
    }
    result.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (timeoutMs))
        result.exitCode = (int) process.getExitCode();
    return result;
}

bool isInstalled (const juce::String& program)
{
    // command -v exits with zero only when the shell finds the program, on the PATH or as a
    // builtin.
    return run ({ "/bin/sh", "-c", "command -v " + program }).exitCode == 0;
}

std::set<juce::String> filesUnder (const juce::File& root)
{
    std::set<juce::String> files;
    // Links are not followed, so a link to a folder outside root adds no files. Paths are relative
    // to root, so listings from different scratch folders compare equal.
    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files.insert (file.getRelativePathFrom (root));
    return files;
}

// Returns each trimmed target of a Markdown image link in page order: "![Main
// window](images/main.png)" gives "images/main.png".
juce::StringArray picturesShownBy (const juce::File& page)
{
    const auto text = page.loadFileAsString();
    juce::StringArray pictures;

    // ![alternative text](target)
    for (auto at = text.indexOf ("!["); at >= 0; at = text.indexOf (at + 2, "!["))
    {
        const auto open = text.indexOf (at, "](");
        // The search for ")" starts at "](", so the first parenthesis after it ends the target,
        // and a target holding one is cut there.
        const auto close = open < 0 ? -1 : text.indexOf (open, ")");

        // A missing "](" or ")" skips the match, as does a line break between "![" and "](". The
        // target itself is not checked for line breaks.
        if (close < 0 || text.substring (at, open).containsChar ('\n'))
            continue;

        pictures.add (text.substring (open + 2, close).trim());
    }

    return pictures;
}

std::set<juce::String> expectedFiles (const juce::String& vst3Folder, const juce::String& lv2Folder,
                                      const juce::String& clapFolder, const juce::String& prefix)
{
    // An empty folder means the layout's root, with no leading slash: in ("", "bin/x") is "bin/x",
    // while in (".local", "bin/x") is ".local/bin/x".
    const auto in = [] (const juce::String& folder, const juce::String& path) { return folder.isEmpty() ? path : folder + "/" + path; };
    std::set<juce::String> files {
        in (vst3Folder, "Nimb Reverb.vst3/Contents/x86_64-linux/Nimb Reverb.so"),
        in (lv2Folder, "Nimb Reverb.lv2/libNimb Reverb.so"),
        in (lv2Folder, "Nimb Reverb.lv2/manifest.ttl"),
        in (lv2Folder, "Nimb Reverb.lv2/dsp.ttl"),
        in (lv2Folder, "Nimb Reverb.lv2/ui.ttl"),
        in (prefix, "bin/nimb-reverb"),
        in (prefix, "share/applications/nimb-reverb.desktop"),
        in (prefix, "share/man/man1/nimb-reverb.1.gz"),
        in (prefix, "share/doc/nimb-reverb/README.md"),
        in (prefix, "share/doc/nimb-reverb/factory-presets.md"),
        in (prefix, "share/doc/nimb-reverb/copyright"),
        in (prefix, "share/doc/nimb-reverb/changelog.gz"),
        in (prefix, "share/doc/nimb-reverb/docs/manual.md"),
    };
    const juce::File source (NIMB_SOURCE_DIR);
    for (const auto* page : { "README.md", "docs/manual.md" })
    {
        // The folder the page sits in, with its slash; none for a page at the top.
        const auto pageFolder = juce::String (page).containsChar ('/') ? juce::String (page).upToLastOccurrenceOf ("/", true, false) : juce::String();
        for (const auto& picture : picturesShownBy (source.getChildFile (page)))
            files.insert (in (prefix, "share/doc/nimb-reverb/" + pageFolder + picture));
    }
    for (const auto size : { 32, 48, 64, 128, 256 })
        files.insert (in (prefix, "share/icons/hicolor/" + juce::String (size) + "x" + juce::String (size) + "/apps/nimb-reverb.png"));
#if NIMB_HAS_CLAP
    files.insert (in (clapFolder, "Nimb Reverb.clap"));
#else
    juce::ignoreUnused (clapFolder);
#endif
    return files;
}

namespace
{
// Loads the single plug-in found at identifier and sends one impulse through 20 blocks of 512
// stereo samples at 48 kHz. The last block starts 9728 samples, about 0.2 s, after the impulse,
// and its first channel must still carry a finite, nonzero signal.
void expectLoads (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    SCOPED_TRACE (format.getName().toStdString() + " " + identifier.toStdString());
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);
    // ASSERT returns from the helper here, so found[0] is never read from an empty array.
    ASSERT_EQ (found.size(), 1) << "no plug-in at " << identifier;
    EXPECT_EQ (found[0]->name, "Nimb Reverb");

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_GE (instance->getParameters().size(), 33);

    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        // Clearing before every block leaves the impulse in the first block only, so the output
        // checked after the loop is what remains of the tail.
        buffer.clear();
        if (block == 0)
            buffer.setSample (0, 0, 1.0f);
        instance->processBlock (buffer, midi);
    }
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f) << "no tail came out";
    EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 512)));
    instance->releaseResources();
}
} // namespace

void expectPluginsLoadFrom (const juce::File& vst3Folder, const juce::File& lv2Folder, const juce::File& clapFolder)
{
    juce::VST3PluginFormat vst3;
    expectLoads (vst3, vst3Folder.getChildFile ("Nimb Reverb.vst3").getFullPathName());

    juce::LV2PluginFormat lv2;
    // LV2 plug-ins are found by URI rather than by path, so the installed folder must be in the
    // search paths before expectLoads looks the URI up.
    lv2.searchPathsForPlugins (juce::FileSearchPath (lv2Folder.getFullPathName()), false, false);
    expectLoads (lv2, NIMB_LV2_URI);

#if NIMB_HAS_CLAP
    ClapModule clap (clapFolder.getChildFile ("Nimb Reverb.clap").getFullPathName().toStdString());
    ASSERT_TRUE (clap.isLoaded()) << clap.error();
    // Index 0 of the factory is the plug-in checked, and its ID must match the one the build was
    // given.
    const auto* descriptor = clap.factory->get_plugin_descriptor (clap.factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->id, NIMB_CLAP_ID);
    ClapInstance instance (clap, NIMB_CLAP_ID);
    EXPECT_TRUE (instance.isCreated());
    EXPECT_TRUE (instance.activate (48000.0, 512));
#else
    juce::ignoreUnused (clapFolder);
#endif
}

void expectLv2DescriptionValidates (const juce::File& bundle)
{
    const auto result = run ({ NIMB_CMAKE_COMMAND, "-DBUNDLE=" + bundle.getFullPathName(), "-P", NIMB_LV2_VALIDATOR });
    if (result.exitCode == 77)
        return; // sord_validate or the LV2 schemas are not installed
    // Any other nonzero code fails the test, with the validator's output attached.
    EXPECT_EQ (result.exitCode, 0) << result.output;
}
} // namespace nimb::test

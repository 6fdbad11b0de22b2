// nimb-realised-decay as a user meets it: pointed at a file, it prints what the display would
// show beside the impulse responses' node decays; it writes nothing but the file -o names,
// never replaces one, and refuses what it does not take.

#include "realised-decay/RealisedDecayCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sstream>

using nimb::realised::runCommandLine;

namespace
{
struct Folder
{
    juce::TemporaryFile temporary;
    juce::File folder = temporary.getFile();

    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }

    std::string path (const char* name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }

    juce::StringArray names() const
    {
        juce::StringArray list;
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            list.add (file.getFileName());
        list.sort (false);
        return list;
    }

    // Half a second of 30 ms noise bursts, then a second and a half of silence.
    std::string writeHits (const char* name) const
    {
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> audio (1, 96000);
        audio.clear();
        juce::Random random (5);
        for (int start : { 0, 12000 })
            for (int i = 0; i < 1440; ++i)
                audio.setSample (0, start + i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file.getFullPathName().toStdString();
    }
};

struct Run
{
    int code = -1;
    std::string out, err;
};

Run run (std::vector<std::string> args)
{
    std::ostringstream out, err;
    Run r;
    r.code = runCommandLine (args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}
} // namespace

TEST (RealisedDecayCommand, PrintsTheBandsOfAFileAsCsvBesideTheImpulseResponses)
{
    Folder folder;
    const auto in = folder.writeHits ("hits.wav");
    const auto r = run ({ in, "--set", "space=Room", "--set", "decay=1", "--csv" });
    ASSERT_EQ (r.code, 0) << r.err;

    std::istringstream lines (r.out);
    std::string line;
    std::getline (lines, line);
    EXPECT_EQ (line, "band,node_hz,shown_s,first_shown_at_s,node_decay_s");
    for (int band = 0; band < 6; ++band)
    {
        ASSERT_TRUE (std::getline (lines, line)) << band;
        const auto cells = juce::StringArray::fromTokens (juce::String (line), ",", "");
        ASSERT_EQ (cells.size(), 5) << line;
        EXPECT_EQ (cells[0].getIntValue(), band);
        EXPECT_GT (cells[1].getDoubleValue(), 50.0);
        // A figure comes with the time it first showed, and nothing without one.
        EXPECT_EQ (cells[2].isEmpty(), cells[3].isEmpty()) << line;
        // A 1 s Room decays far enough in its impulse responses at every node to tell.
        EXPECT_NEAR (cells[4].getDoubleValue(), 1.0, 0.2) << line;
    }
    EXPECT_FALSE (std::getline (lines, line));
    EXPECT_EQ (folder.names(), juce::StringArray ("hits.wav"));
}

TEST (RealisedDecayCommand, WritesOnlyTheFileMinusONamesAndNeverReplacesOne)
{
    Folder folder;
    const auto in = folder.writeHits ("song.wav");
    const auto sizeBefore = juce::File (in).getSize();

    // The old way to ask for a table after an input: refused, and the input left as it was.
    EXPECT_EQ (run ({ in, "--quick" }).code, 2);
    EXPECT_EQ (run ({ in, "table.md" }).code, 2);
    EXPECT_EQ (juce::File (in).getSize(), sizeBefore);

    const auto out = folder.path ("table.md");
    const auto first = run ({ in, "--set", "decay=1", "-o", out });
    ASSERT_EQ (first.code, 0) << first.err;
    EXPECT_TRUE (first.out.empty());
    const auto written = juce::File (out).loadFileAsString();
    EXPECT_TRUE (written.contains ("| Band | Node |")) << written;

    // An existing file, the input included, is never replaced.
    const auto again = run ({ in, "-o", out });
    EXPECT_EQ (again.code, 1);
    EXPECT_NE (again.err.find ("exists"), std::string::npos) << again.err;
    EXPECT_EQ (juce::File (out).loadFileAsString(), written);
    EXPECT_EQ (run ({ in, "-o", in }).code, 1);
    EXPECT_EQ (juce::File (in).getSize(), sizeBefore);

    // A folder that is not there is an error, not something made.
    const auto missing = run ({ in, "-o", folder.path ("no-such-folder/table.md") });
    EXPECT_EQ (missing.code, 1);
    EXPECT_NE (missing.err.find ("no folder"), std::string::npos) << missing.err;

    EXPECT_EQ (folder.names(), juce::StringArray ("song.wav", "table.md"));
}

TEST (RealisedDecayCommand, RefusesWhatItDoesNotTake)
{
    const struct
    {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        { {}, 2 },
        { { "--frobnicate" }, 2 },
        { { "a.wav", "b.wav" }, 2 },
        { { "a.wav", "--set" }, 2 },
        { { "a.wav", "-o" }, 2 },
        { { "--quick", "--demo" }, 2 },
        { { "--survey", "--csv" }, 2 },
        { { "a.wav", "--set", "nonsense=3" }, 2 },
        { { "a.wav", "--set", "decay=-3" }, 2 },
        { { "a.wav", "--set", "decay" }, 2 },
        { { "/no/such/file.wav" }, 1 },
    };
    for (const auto& c : cases)
    {
        const auto r = run (c.args);
        EXPECT_EQ (r.code, c.code) << juce::StringArray (juce::String (r.err)).joinIntoString (" ");
        EXPECT_TRUE (r.out.empty());
        EXPECT_FALSE (r.err.empty());
    }

    const auto help = run ({ "--help" });
    EXPECT_EQ (help.code, 0);
    EXPECT_NE (help.out.find ("usage: nimb-realised-decay IN"), std::string::npos);
}

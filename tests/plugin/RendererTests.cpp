/*
 * Tests the command-line renderer end to end inside the test process. Each fixture test writes WAV
 * input into its own temporary folder, runs the renderer with an argument list, and reads the
 * written file back to check its length, format, rate and samples. Failure cases check for a
 * non-zero exit code, a single line of error text, and that nothing was written. Success cases
 * compare rendered samples with the input once the start-up ramp is over. Two plain tests check
 * program lookup and listing, and the shape of the demo signal.
 */
#include "PluginProcessor.h"
#include "render/DemoSignal.h"
#include "render/RenderJob.h"
#include "plugin/RendererTestKit.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using CommandResult = nimb::test::RenderResult;

class Renderer : public ::testing::Test
{
protected:
    // Runs before every fixture test, so each test starts with an empty folder that holds only the
    // stereo input.
    void SetUp() override
    {
        // createTempFile only picks an unused name, so creating a directory there gives each test
        // a folder of its own.
        folder = juce::File::createTempFile ("nimb-render-test");
        ASSERT_TRUE (folder.createDirectory());
        stereoInput = folder.getChildFile ("in.wav");
        // 4800 frames at 48 kHz is 0.1 s of stereo noise; the lengths and sample ranges checked
        // below rest on these counts.
        writeWav (stereoInput, 2, 4800, 48000.0);
    }

    // Deleting recursively also removes every output a test wrote.
    void TearDown() override { folder.deleteRecursively(); }

    static void writeWav (const juce::File& file, int channels, int length, double sampleRate)
    {
        juce::AudioBuffer<float> audio (channels, length);
        nimb::test::fillNoise (audio, 5, 0.25f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), sampleRate, (unsigned) channels, 32, {}, 0));
        // An ASSERT in a void helper returns from the helper only; the calling test carries on
        // without the file.
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    }

    CommandResult run (juce::StringArray args) const { return nimb::test::runRenderer (args); }

    static std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file) { return nimb::test::readerFor (file); }

    juce::File folder, stereoInput;
};
} // namespace

// Every case must exit non-zero, print exactly one line to stderr and leave no output file behind.
TEST_F (Renderer, RefusesBadRequestsWithOneLineAndNoOutput)
{
    const auto emptyWav = folder.getChildFile ("empty.wav");
    // A stereo file with zero frames: readable, but holding no audio.
    writeWav (emptyWav, 2, 0, 48000.0);
    const auto threeChannels = folder.getChildFile ("three.wav");
    writeWav (threeChannels, 3, 480, 48000.0);
    const auto notAudio = folder.getChildFile ("text.wav");
    // A .wav name with text inside, so the extension alone cannot make it readable.
    notAudio.replaceWithText ("not audio at all");

    const auto in = stereoInput.getFullPathName();
    const auto out = folder.getChildFile ("out.wav");
    const auto outPath = out.getFullPathName();

    const struct
    {
        juce::StringArray args;
        const char* expectedInMessage;
    } cases[] = {
        { { folder.getChildFile ("missing.wav").getFullPathName(), outPath }, "cannot find" },
        { { notAudio.getFullPathName(), outPath }, "cannot read" },
        { { emptyWav.getFullPathName(), outPath }, "no audio" },
        { { threeChannels.getFullPathName(), outPath }, "3 channels" },
        { { in, outPath, "--set", "reverbiness=3" }, "unknown parameter ID" },
        { { in, outPath, "--set", "mix=101" }, "outside its range" },
        { { in, outPath, "--set", "decay=abc" }, "not a number" },
        { { in, outPath, "--set", "space=Garage" }, "not a number" },
        { { in, outPath, "--set", "mix" }, "ID=VALUE" },
        { { in, outPath, "--block", "0" }, "--block" },
        { { in, outPath, "--rate", "nan" }, "--rate" },
        { { in, outPath, "--tail", "-1" }, "--tail" },
        { { in, outPath, "--tail" }, "needs a value" },
        { { in, outPath, "--bogus" }, "unknown option" },
        { { in, outPath, "--preset", "Garage Hall" }, "unknown preset" },
        { { in, outPath, "--preset", "44" }, "unknown preset" },
        { { in, outPath, "--state", folder.getChildFile ("missing.state").getFullPathName() }, "cannot read the session state" },
        { { in, outPath, "--state", notAudio.getFullPathName() }, "not a Nimb Reverb session state" },
        { { in }, "expected an input and an output" },
        { { in, in }, "must not be the input" },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.args);
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());
        EXPECT_NE (result.exitCode, 0);
        EXPECT_NE (result.err.find (c.expectedInMessage), std::string::npos) << result.err;
        // Counting newlines makes the error exactly one line: no stack of messages and no trailing
        // blank line.
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE (out.exists());
        // The folder holds in.wav, empty.wav, three.wav and text.wav; a fifth file would be a
        // leftover partial or temporary output.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 4) << "a temporary file was left behind";
    }
}

// The render fails after the output path is known, yet the file already there must keep its old
// text.
TEST_F (Renderer, AFailedRenderLeavesAnExistingOutputAlone)
{
    const auto out = folder.getChildFile ("keep.wav");
    out.replaceWithText ("previous result");
    const auto result = run ({ stereoInput.getFullPathName(), out.getFullPathName(), "--set", "size=10" });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_EQ (out.loadFileAsString(), "previous result");
}

// Mix 0 with a 0.5 s tail at 48 kHz should give 4800 + 24000 = 28800 frames; --float gives 32
// bits.
TEST_F (Renderer, RendersInputPlusTailThroughTheProcessor)
{
    const auto out = folder.getChildFile ("dry.wav");
    const auto result = run ({ stereoInput.getFullPathName(), out.getFullPathName(), "--set", "mix=0",
                               "--set", "space=Plate", "--tail", "0.5", "--block", "100", "--float" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    auto reader = readerFor (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4800 + 24000);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ (reader->sampleRate, 48000.0);

    // Mix 0 passes the dry signal, once the start-up ramp has finished.
    juce::AudioBuffer<float> rendered (2, 4800), original (2, 4800);
    reader->read (&rendered, 0, 4800, 0, true, true);
    readerFor (stereoInput)->read (&original, 0, 4800, 0, true, true);
    // Only channel 1 is compared, and only from sample 2000 on, after the start-up ramp.
    for (int i = 2000; i < 4800; ++i)
        ASSERT_FLOAT_EQ (rendered.getSample (1, i), original.getSample (1, i)) << i;
}

// 4410 mono frames at 44.1 kHz is 0.1 s; the output must come out stereo, at 24 bits when --float
// is absent.
TEST_F (Renderer, ConvertsRateAndTakesMonoInput)
{
    const auto monoInput = folder.getChildFile ("mono.wav");
    writeWav (monoInput, 1, 4410, 44100.0);
    const auto out = folder.getChildFile ("resampled.wav");
    const auto result = run ({ monoInput.getFullPathName(), out.getFullPathName(), "--rate", "96000", "--tail", "0" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    auto reader = readerFor (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 96000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // 4410 × 96000 / 44100 = 9600 frames, with one frame of slack for resampler rounding.
    EXPECT_NEAR (static_cast<double> (reader->lengthInSamples), 9600.0, 1.0);
}

// Settings are layered in the order state, then preset, then --set. State alone with mix 0 is dry.
// A preset after it brings the mix back, so the output is wet. A --set mix=0 after the preset
// makes it dry again.
TEST_F (Renderer, StartsFromTheStateThenThePresetThenSingleSettings)
{
    NimbReverbAudioProcessor saved;
    // The value is normalised, so 0.0f is the bottom of the mix range.
    saved.getParameterTree().getParameter ("mix")->setValueNotifyingHost (0.0f);
    juce::MemoryBlock block;
    saved.getStateInformation (block);
    const auto state = folder.getChildFile ("dry.state");
    ASSERT_TRUE (state.replaceWithData (block.getData(), block.getSize()));

    const struct
    {
        juce::StringArray extra;
        bool dry;
    } cases[] = {
        { { "--state", state.getFullPathName() }, true },
        { { "--state", state.getFullPathName(), "--preset", "lead vocal plate" }, false },
        { { "--state", state.getFullPathName(), "--preset", "1", "--set", "mix=0" }, true },
    };

    juce::AudioBuffer<float> original (2, 4800);
    readerFor (stereoInput)->read (&original, 0, 4800, 0, true, true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extra.joinIntoString (" ").toStdString());
        // Every case writes to the same file, and each run replaces the previous render.
        const auto out = folder.getChildFile ("rendered.wav");
        juce::StringArray args { stereoInput.getFullPathName(), out.getFullPathName(), "--tail", "0", "--float" };
        args.addArray (c.extra);
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        juce::AudioBuffer<float> rendered (2, 4800);
        readerFor (out)->read (&rendered, 0, 4800, 0, true, true);
        float largestDifference = 0.0f;
        for (int i = 2000; i < 4800; ++i)
            largestDifference = std::max (largestDifference, std::abs (rendered.getSample (0, i) - original.getSample (0, i)));
        // Dry means no difference at all in channel 0 past the ramp; any non-zero difference
        // counts as wet.
        EXPECT_EQ (largestDifference == 0.0f, c.dry) << largestDifference;
    }
}

TEST_F (Renderer, SavesTheSettingsItUsedAsAUserPresetAndLoadsPresetFiles)
{
    const auto out = folder.getChildFile ("rendered.wav");
    const juce::StringArray common { stereoInput.getFullPathName(), out.getFullPathName(), "--tail", "0", "--float" };

    auto save = common;
    save.addArray ({ "--set", "mix=0", "--save-preset", "Dry Take" });
    const auto saved = run (save);
    ASSERT_EQ (saved.exitCode, 0) << saved.err;

    // The saved preset is looked for under XDG_DATA_HOME at this relative path.
    const auto presetFile = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                                .getChildFile ("Kalder Audio/Presets/Nimb Reverb/Dry Take.kdpreset");
    ASSERT_TRUE (presetFile.existsAsFile()) << presetFile.getFullPathName();

    // The file's MIX of 0 wins over the program it is applied after.
    auto load = common;
    // The preset file is applied after the program, so its mix of 0 overrides the program's mix.
    load.addArray ({ "--preset", "lead vocal plate", "--preset-file", presetFile.getFullPathName() });
    const auto loaded = run (load);
    ASSERT_EQ (loaded.exitCode, 0) << loaded.err;
    juce::AudioBuffer<float> original (2, 4800), rendered (2, 4800);
    readerFor (stereoInput)->read (&original, 0, 4800, 0, true, true);
    readerFor (out)->read (&rendered, 0, 4800, 0, true, true);
    // Past the output's 30 ms fade-in after prepare.
    for (int i = 2000; i < 4800; i += 97)
        ASSERT_EQ (rendered.getSample (0, i), original.getSample (0, i)) << i;

    const struct
    {
        juce::StringArray extra;
        const char* message;
    } failures[] = {
        { { "--save-preset", "dry take" }, "already exists" },
        { { "--preset-file", folder.getChildFile ("missing.kdpreset").getFullPathName() }, "The preset file is missing." },
        { { "--preset-file", stereoInput.getFullPathName() }, "" },
    };
    for (const auto& failure : failures)
    {
        auto args = common;
        args.addArray (failure.extra);
        const auto result = run (args);
        EXPECT_NE (result.exitCode, 0) << failure.extra.joinIntoString (" ");
        EXPECT_NE (result.err.find (failure.message), std::string::npos) << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

// Lookup takes a program number or a name, ignoring case and surrounding spaces. Out-of-range
// numbers, negative numbers, bank names and empty text all give no program.
TEST (RendererPresets, FoundByNumberOrNameAndListedByBank)
{
    const struct
    {
        const char* text;
        std::optional<int> program;
    } cases[] = {
        { "0", 0 }, { "default", 0 }, { "Lead Vocal Plate", 1 }, { "  tape wobble HALL ", 43 }, { "43", 43 },
        { "44", std::nullopt }, { "-1", std::nullopt }, { "Vocals", std::nullopt }, { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nimb::render::findProgram (c.text), c.program) << c.text;

    juce::StringArray lines;
    lines.addLines (nimb::render::presetList());
    // One Default line, six bank heading lines and 43 program lines; headings are compared
    // untrimmed, program lines trimmed.
    EXPECT_EQ (lines.size(), 1 + 6 + 43);
    EXPECT_EQ (lines[0].trim(), "0  Default");
    EXPECT_EQ (lines[1], "Vocals");
    EXPECT_EQ (lines[2].trim(), "1  Lead Vocal Plate");
    EXPECT_EQ (lines[lines.size() - 1].trim(), "43  Tape Wobble Hall");
    EXPECT_TRUE (lines.contains ("FX & Sound Design"));
}

TEST (DemoSignal, HasItsThreeEventsAndStaysBelowFullScale)
{
    const auto demo = nimb::render::makeDemoSignal (48000.0);
    EXPECT_EQ (demo.getNumChannels(), 2);
    // 4 s of stereo at 48 kHz.
    EXPECT_EQ (demo.getNumSamples(), 4 * 48000);
    EXPECT_LT (demo.getMagnitude (0, demo.getNumSamples()), 1.0f);
    // Each 9600-sample window (0.2 s) starting at these times must rise above 0.05.
    for (const double at : { 0.05, 1.0, 2.3 })
        EXPECT_GT (demo.getMagnitude (0, static_cast<int> (at * 48000), 9600), 0.05f) << at;
    // A 0.1 s window starting at 3.4 s must be almost silent.
    EXPECT_LT (demo.getMagnitude (0, static_cast<int> (3.4 * 48000), 4800), 1.0e-3f);
}

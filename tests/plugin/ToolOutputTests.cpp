// Every tool that writes a file writes it the renderer's way, and every tool
// that reads audio reads it through the renderer's reader: a FIFO, a device
// or a descriptor of the tool's own (/dev/stdout under > or >>) is written
// into and never replaced, a replaced file keeps its mode, input is only ever
// what the file holds, and a name is printed as the user typed it. The built
// tools run in child processes, as a shell runs them.

#include "plugin/ToolProcess.h"
#include "render/RenderFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
using nimb::test::executableUnderTest;
using nimb::test::ChildSetup;
using nimb::test::FifoReader;
using nimb::test::fileBytes;
using nimb::test::ToolProcess;
using nimb::test::writeBytes;
using namespace std::chrono_literals;

const auto renderer = executableUnderTest ("NIMB_RENDER_EXE_UNDER_TEST", NIMB_RENDER_EXE);
const auto demoSignal = executableUnderTest ("NIMB_DEMO_SIGNAL_EXE_UNDER_TEST", NIMB_DEMO_SIGNAL_EXE);
#ifdef NIMB_DECAY_EXE
const auto decayAnalyser = executableUnderTest ("NIMB_DECAY_EXE_UNDER_TEST", NIMB_DECAY_EXE);
#endif

// A tool and the arguments that make it write OUT, which the command puts in
// place of "OUT".
struct WritingTool
{
    const char* name;
    std::string executable;
    std::vector<std::string> arguments;
    const char* firstBytes; // what its output starts with
};

std::vector<std::string> argumentsFor (const WritingTool& tool, const std::string& output)
{
    auto arguments = tool.arguments;
    std::replace (arguments.begin(), arguments.end(), std::string ("OUT"), output);
    return arguments;
}

mode_t modeOf (const juce::File& file, bool followLinks = false)
{
    struct stat info {};
    const auto path = file.getFullPathName().toRawUTF8();
    if ((followLinks ? ::stat (path, &info) : ::lstat (path, &info)) != 0)
        return 0;
    return info.st_mode;
}

class ToolOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("nimb-tool-output");
        ASSERT_TRUE (folder.createDirectory());
        input = folder.getChildFile ("in.wav");
        writeImpulseResponse (input, 48000.0, 24000);
        previousPipeHandler = std::signal (SIGPIPE, SIG_IGN);
    }

    void TearDown() override
    {
        std::signal (SIGPIPE, previousPipeHandler);
        folder.deleteRecursively();
    }

    // A decaying noise burst: audio for the renderer and a response for nimb-decay.
    static void writeImpulseResponse (const juce::File& file, double rate, int frames)
    {
        juce::AudioBuffer<float> audio (1, frames);
        juce::Random random (7);
        for (int i = 0; i < frames; ++i)
            audio.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-6.9f * static_cast<float> (i) / static_cast<float> (frames)));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }

    std::vector<WritingTool> writingTools() const
    {
        const auto in = input.getFullPathName().toStdString();
        std::vector<WritingTool> tools {
            { "nimb-render", renderer, { in, "OUT", "--tail", "0.1" }, "RIFF" },
            { "nimb-demo-signal", demoSignal, { "OUT", "8000" }, "RIFF" },
        };
#ifdef NIMB_DECAY_EXE
        tools.push_back ({ "nimb-decay --svg", decayAnalyser, { in, "--svg", "OUT" }, "<svg" });
#endif
        return tools;
    }

    juce::File folder, input;
    void (*previousPipeHandler) (int) = SIG_DFL;
};
} // namespace

// A FIFO or a device given as OUT is written into as it is, by every tool.
TEST_F (ToolOutput, WritesIntoFifosAndDevicesWithoutReplacingThem)
{
    const auto fifo = folder.getChildFile ("listen");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // A private copy of /dev/null: a tool that replaced it leaves the system's alone.
    const auto device = folder.getChildFile ("null");
    const bool haveDevice = ::mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0;
    if (! haveDevice)
        std::cerr << "[          ] no device node here (needs root): only the FIFO is tried\n";

    for (const auto& tool : writingTools())
    {
        SCOPED_TRACE (tool.name);
        {
            FifoReader listener (fifo.getFullPathName().toStdString());
            ToolProcess process (tool.executable, argumentsFor (tool, fifo.getFullPathName().toStdString()));
            const auto outcome = process.wait (60s);
            const auto arrived = listener.finish (20s);
            EXPECT_TRUE (outcome.succeeded()) << outcome.err;
            EXPECT_TRUE (S_ISFIFO (modeOf (fifo))) << "the FIFO was replaced";
            EXPECT_EQ (arrived.rfind (tool.firstBytes, 0), 0u) << arrived.size() << " bytes came through the FIFO";
        }
        if (haveDevice)
        {
            ToolProcess process (tool.executable, argumentsFor (tool, device.getFullPathName().toStdString()));
            const auto outcome = process.wait (60s);
            EXPECT_TRUE (outcome.succeeded()) << outcome.err;
            EXPECT_TRUE (S_ISCHR (modeOf (device))) << "the device was replaced";
        }
    }

    juce::StringArray left;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        left.add (entry.getFile().getFileName());
    left.sort (false);
    EXPECT_EQ (left.joinIntoString (", "), haveDevice ? "in.wav, listen, null" : "in.wav, listen");
}

// OUT named through a link to the tool's own standard output (as /dev/stdout
// is): the output goes where the shell sent it, at its offset and in its
// mode, and the link stays. A private link, so a tool that replaced it leaves
// the system's /dev/stdout alone.
TEST_F (ToolOutput, WritesThroughItsOwnStandardOutputAsTheShellOpenedIt)
{
    const auto link = folder.getChildFile ("stdout");
    ASSERT_EQ (::symlink ("/proc/self/fd/1", link.getFullPathName().toRawUTF8()), 0);
    const auto redirected = folder.getChildFile ("redirected");

    const struct
    {
        const char* shell;
        bool append;
        int runs;
    } redirections[] = {
        { "{ tool OUT; tool OUT; } > redirected", false, 2 },
        { "tool OUT >> redirected", true, 1 },
    };

    for (const auto& tool : writingTools())
    {
        for (const auto& redirection : redirections)
        {
            SCOPED_TRACE (std::string (tool.name) + ": " + redirection.shell);
            const std::string earlier = "earlier lines\n";
            writeBytes (redirected, earlier);
            const int descriptor = ::open (redirected.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC | (redirection.append ? O_APPEND : O_TRUNC));
            ASSERT_GE (descriptor, 0);

            std::vector<std::string> outputs;
            for (int run = 0; run < redirection.runs; ++run)
            {
                const auto sizeBefore = redirected.getSize();
                ToolProcess process (tool.executable, argumentsFor (tool, link.getFullPathName().toStdString()),
                                     ChildSetup { {}, {}, {}, descriptor, {} });
                const auto outcome = process.wait (60s);
                EXPECT_TRUE (outcome.succeeded()) << outcome.err;
                outputs.push_back (fileBytes (redirected).substr (static_cast<std::size_t> (sizeBefore)));
            }
            ::close (descriptor);

            EXPECT_TRUE (S_ISLNK (modeOf (link))) << "the link to standard output was replaced";
            const auto content = fileBytes (redirected);
            const auto& first = outputs.front();
            if (redirection.append)
            {
                EXPECT_EQ (content.substr (0, earlier.size()), earlier) << "an append lost what was there";
                EXPECT_EQ (content.substr (earlier.size()).rfind (tool.firstBytes, 0), 0u);
                continue;
            }
            ASSERT_FALSE (first.empty()) << "the first run wrote nothing where the shell sent it";
            EXPECT_EQ (first.rfind (tool.firstBytes, 0), 0u);
            EXPECT_EQ (content, first + first) << "two runs into one redirection follow each other";
        }
    }
}

// A file replaced keeps its mode: a private take stays private.
TEST_F (ToolOutput, AReplacedFileKeepsItsMode)
{
    for (const auto& tool : writingTools())
    {
        for (const mode_t mode : { mode_t (0600), mode_t (0640), mode_t (0664) })
        {
            SCOPED_TRACE (std::string (tool.name) + ", mode " + std::to_string (mode));
            const auto out = folder.getChildFile ("take");
            out.deleteFile();
            ASSERT_TRUE (out.replaceWithText ("earlier take"));
            ASSERT_EQ (::chmod (out.getFullPathName().toRawUTF8(), mode), 0);

            ToolProcess process (tool.executable, argumentsFor (tool, out.getFullPathName().toStdString()));
            const auto outcome = process.wait (60s);
            ASSERT_TRUE (outcome.succeeded()) << outcome.err;
            EXPECT_EQ (fileBytes (out).rfind (tool.firstBytes, 0), 0u) << "not replaced";
            EXPECT_EQ (modeOf (out) & 07777, mode);
        }
    }
}

// --help prints the usage on standard output and succeeds; an unknown option
// is refused with exit code 2 and never taken for a file's name.
TEST_F (ToolOutput, HelpPrintsTheUsageAndAnUnknownOptionIsRefused)
{
    std::vector<std::string> tools { renderer, demoSignal };
#ifdef NIMB_DECAY_EXE
    tools.push_back (decayAnalyser);
#endif
    const auto workingFolder = folder.getChildFile ("cwd");
    ASSERT_TRUE (workingFolder.createDirectory());

    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        bool usageOnStandardOutput;
    } cases[] = {
        { { "--help" }, 0, true },
        { { "-h" }, 0, true },
        { { "--no-such-option" }, 2, false },
        { { "x.wav", "--no-such-option" }, 2, false },
    };

    for (const auto& executable : tools)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::File (executable).getFileName().toStdString() + " " + c.arguments.back());
            ToolProcess process (executable, c.arguments, ChildSetup { {}, {}, {}, {}, workingFolder.getFullPathName().toStdString() });
            const auto outcome = process.wait (60s);
            ASSERT_TRUE (outcome.finished);
            EXPECT_EQ (outcome.exitCode, c.exitCode) << outcome.err;
            EXPECT_EQ (outcome.out.find ("usage") != std::string::npos, c.usageOnStandardOutput) << outcome.out;
            if (! c.usageOnStandardOutput)
            {
                EXPECT_NE (outcome.err.find (c.arguments.back()), std::string::npos) << outcome.err;
            }
            EXPECT_EQ (workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "it wrote a file";
        }
    }
}

// A name is echoed as typed: bytes that are not UTF-8 stay as they are,
// controls are escaped, in the "wrote" line and in errors, by every tool.
TEST_F (ToolOutput, EchoesNamesAsTheUserTypedThem)
{
    const std::string strangeOutput = folder.getFullPathName().toStdString() + "/take\xfe\xe9 \xc3\xa9.wav";
    const std::string missingInput = folder.getFullPathName().toStdString() + "/lost\xff\x1b[2J.wav";
    const std::string missingShown = folder.getFullPathName().toStdString() + "/lost\xff\\x1b[2J.wav";

    struct Case
    {
        std::string executable;
        std::vector<std::string> arguments;
        std::string expected;
    };
    std::vector<Case> cases {
        { renderer, { input.getFullPathName().toStdString(), strangeOutput, "--tail", "0" }, "wrote " + strangeOutput + "\n" },
        { demoSignal, { strangeOutput, "8000" }, "wrote " + strangeOutput + "\n" },
        { renderer, { missingInput, strangeOutput }, missingShown },
    };
#ifdef NIMB_DECAY_EXE
    cases.push_back ({ decayAnalyser, { missingInput }, missingShown });
#endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::File (c.executable).getFileName().toStdString());
        ToolProcess process (c.executable, c.arguments);
        const auto outcome = process.wait (60s);
        ASSERT_TRUE (outcome.finished);
        EXPECT_NE (outcome.err.find (c.expected), std::string::npos) << outcome.err;
        EXPECT_EQ (outcome.err.find ('\x1b'), std::string::npos) << outcome.err;
    }

    const auto text = juce::String::fromUTF8 ("a\xfe\xc3\xa9\x9b\n\xc2\x9b\xed\xa0\x80");
    EXPECT_EQ (nimb::render::escapeControlCharacters (text), std::string ("a\xfe\xc3\xa9\\x9b\\n\\u009b\xed\xa0\\x80"));
}

#ifdef NIMB_DECAY_EXE
// nimb-decay reads its responses through the renderer's reader: no FIFO or
// device, no more frames than the file holds, only the formats it documents.
TEST_F (ToolOutput, TheDecayAnalyserReadsOnlyWhatAFileHolds)
{
    // 2 GB of 16-bit stereo declared over a few hundred bytes.
    const auto liar = folder.getChildFile ("liar.wav");
    {
        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        header.writeInt (0x7ffffff0);
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        header.writeShort (1);
        header.writeShort (2);
        header.writeInt (48000);
        header.writeInt (48000 * 4);
        header.writeShort (4);
        header.writeShort (16);
        header.write ("data", 4);
        header.writeInt (0x7fffffd0);
        for (int i = 0; i < 400; ++i)
            header.writeByte (static_cast<char> (i * 37));
        writeBytes (liar, std::string (static_cast<const char*> (header.getData()), header.getDataSize()));
    }
    const auto fifo = folder.getChildFile ("ir.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto ogg = folder.getChildFile ("ir.ogg");
    {
        juce::AudioBuffer<float> audio (1, 48000);
        audio.clear();
        audio.setSample (0, 0, 1.0f);
        juce::OggVorbisAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (ogg.createOutputStream().release(), 48000.0, 1, 16, {}, 5));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    const struct
    {
        juce::File file;
        const char* message;
    } cases[] = {
        { liar, "" },
        { fifo, "is a FIFO, not a regular file" },
        { ogg, "as WAV, AIFF or FLAC" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        ToolProcess process (decayAnalyser, { c.file.getFullPathName().toStdString() });
        const auto outcome = process.wait (30s);
        ASSERT_TRUE (outcome.finished) << "still reading after 30 s";
        EXPECT_LT (outcome.maxRssKilobytes, 300 * 1024) << "read what the file does not hold";
        EXPECT_NE (outcome.err.find (c.message), std::string::npos) << outcome.err;
        if (*c.message != 0)
        {
            EXPECT_EQ (outcome.exitCode, 1) << outcome.err;
        }
    }

    // The renderer reads through the same reader: an Ogg Vorbis stream's
    // length is its last page's claim, so it is refused rather than believed.
    const auto out = folder.getChildFile ("out.wav");
    ToolProcess rendering (renderer, { ogg.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "0" });
    const auto rendered = rendering.wait (30s);
    ASSERT_TRUE (rendered.finished);
    EXPECT_EQ (rendered.exitCode, 1) << rendered.err;
    EXPECT_NE (rendered.err.find ("as WAV, AIFF or FLAC"), std::string::npos) << rendered.err;
    EXPECT_FALSE (out.exists());
}
#endif

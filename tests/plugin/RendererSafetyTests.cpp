// The renderer against a careless or hostile user: it never destroys or
// replaces what it should not, stays bounded in time and memory on every
// input, and keeps what it echoes on one harmless line. Tests that could
// hang, abort or need signals and limits run the built nimb-render in a
// child process (NIMB_RENDER_EXE_UNDER_TEST overrides which one).

#include "PluginProcessor.h"
#include "render/RenderAudio.h"
#include "render/RenderJob.h"
#include "render/SincResampler.h"
#include "plugin/RendererTestKit.h"
#include "plugin/ToolProcess.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

std::string rendererExecutable() { return nimb::test::executableUnderTest ("NIMB_RENDER_EXE_UNDER_TEST", NIMB_RENDER_EXE); }

using nimb::test::ChildSetup;
using nimb::test::FifoReader;
using nimb::test::fileBytes;
using nimb::test::Outcome;
using nimb::test::writeBytes;

// nimb-render in a child process, its standard output and error captured.
class RendererProcess : public nimb::test::ToolProcess
{
public:
    explicit RendererProcess (const std::vector<std::string>& args, std::optional<rlim_t> fileSizeLimit = {})
        : ToolProcess (rendererExecutable(), args, ChildSetup { fileSizeLimit, {}, {}, {}, {} })
    {
    }

    RendererProcess (const std::vector<std::string>& args, const ChildSetup& setup) : ToolProcess (rendererExecutable(), args, setup) {}
};


std::string littleEndian (std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char> ((value >> (8 * i)) & 0xff);
    return out;
}

// A PCM WAV header whose data chunk declares `declaredFrames`, whatever follows it.
std::string wavHeader (int channels, int rate, int bits, std::uint64_t declaredFrames)
{
    const auto blockAlign = static_cast<std::uint64_t> (channels * bits / 8);
    const auto dataBytes = std::min<std::uint64_t> (declaredFrames * blockAlign, 0xffffffffull - 36);
    return "RIFF" + littleEndian (36 + dataBytes, 4) + "WAVEfmt " + littleEndian (16, 4) + littleEndian (1, 2)
         + littleEndian (static_cast<std::uint64_t> (channels), 2) + littleEndian (static_cast<std::uint64_t> (rate), 4)
         + littleEndian (static_cast<std::uint64_t> (rate) * blockAlign, 4) + littleEndian (blockAlign, 2)
         + littleEndian (static_cast<std::uint64_t> (bits), 2) + "data" + littleEndian (dataBytes, 4);
}

// A PCM WAV of these samples, with the sample size and frame size as given
// (a 20-bit sample takes three bytes, a frame of two of them six).
std::string pcmWav (int channels, int rate, int bits, int blockAlign, const std::string& samples)
{
    const auto size = static_cast<std::uint64_t> (samples.size());
    return "RIFF" + littleEndian (36 + size, 4) + "WAVEfmt " + littleEndian (16, 4) + littleEndian (1, 2)
         + littleEndian (static_cast<std::uint64_t> (channels), 2) + littleEndian (static_cast<std::uint64_t> (rate), 4)
         + littleEndian (static_cast<std::uint64_t> (rate * blockAlign), 4) + littleEndian (static_cast<std::uint64_t> (blockAlign), 2)
         + littleEndian (static_cast<std::uint64_t> (bits), 2) + "data" + littleEndian (size, 4) + samples;
}

std::string bigEndian (std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char> ((value >> (8 * i)) & 0xff);
    return out;
}

// An AIFF at 48 kHz of these big-endian samples (an even number of bytes).
std::string aiffFile (int channels, int frames, int bits, const std::string& samples)
{
    const std::string rate48k ("\x40\x0e\xbb\x80\0\0\0\0\0\0", 10);
    const auto comm = "COMM" + bigEndian (18, 4) + bigEndian (static_cast<std::uint64_t> (channels), 2)
                    + bigEndian (static_cast<std::uint64_t> (frames), 4) + bigEndian (static_cast<std::uint64_t> (bits), 2) + rate48k;
    const auto ssnd = "SSND" + bigEndian (8 + samples.size(), 4) + bigEndian (0, 4) + bigEndian (0, 4) + samples;
    return "FORM" + bigEndian (4 + comm.size() + ssnd.size(), 4) + "AIFF" + comm + ssnd;
}

bool isFifo (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

class RendererSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("nimb-render-safety");
        ASSERT_TRUE (folder.createDirectory());
        input = folder.getChildFile ("in.wav");
        writeWav (input, 2, 4800, 48000.0);
        previousPipeHandler = std::signal (SIGPIPE, SIG_IGN);
    }

    void TearDown() override
    {
        std::signal (SIGPIPE, previousPipeHandler);
        folder.deleteRecursively();
    }

    static void writeWav (const juce::File& file, int channels, int length, double sampleRate)
    {
        juce::AudioBuffer<float> audio (channels, length);
        nimb::test::fillNoise (audio, 5, 0.25f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), sampleRate, (unsigned) channels, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    }

    using InProcess = nimb::test::RenderResult;

    static InProcess run (const juce::StringArray& args) { return nimb::test::runRenderer (args); }

    static std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file) { return nimb::test::readerFor (file); }

    juce::StringArray temporaryFilesIn (const juce::File& where) const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (where, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            if (entry.getFile().getFileName().contains (".tmp-") || entry.getFile().getFileName().contains ("_temp"))
                names.add (entry.getFile().getFileName());
        return names;
    }

    juce::File folder, input;
    void (*previousPipeHandler) (int) = SIG_DFL;
};
} // namespace

// OUT is IN under another name.
TEST_F (RendererSafety, NeverWritesOverTheInputUnderAnotherName)
{
    const auto original = fileBytes (input);
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_EQ (::symlink (input.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto linkedFolder = folder.getChildFile ("alias");
    ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(), linkedFolder.getFullPathName().toRawUTF8()), 0);
    const auto hardLink = folder.getChildFile ("hard.wav");
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    // A FUSE mirror of the folder (bindfs) shows the input under another
    // device, with its bytes and its times.
    const auto mirror = juce::File::createTempFile ("nimb-render-mirror");
    ASSERT_TRUE (mirror.createDirectory());
    const auto mirrorCommand = "bindfs '" + folder.getFullPathName().toStdString() + "' '" + mirror.getFullPathName().toStdString() + "' 2>/dev/null";
    const bool mirrored = std::system (mirrorCommand.c_str()) == 0;
    if (! mirrored)
        std::cerr << "[          ] no FUSE mirror here (bindfs): the mirrored cases are left out\n";
    const auto throughMirror = mirror.getChildFile ("in.wav");

    const juce::StringArray outputsThatAreTheInput[] = {
        { link.getFullPathName(), input.getFullPathName() },
        { input.getFullPathName(), link.getFullPathName() },
        { input.getFullPathName(), linkedFolder.getChildFile ("in.wav").getFullPathName() },
        { input.getFullPathName(), hardLink.getFullPathName() },
        { input.getFullPathName(), throughMirror.getFullPathName() },
        { throughMirror.getFullPathName(), input.getFullPathName() },
    };
    for (const auto& args : outputsThatAreTheInput)
    {
        if (! mirrored && (args[0] == throughMirror.getFullPathName() || args[1] == throughMirror.getFullPathName()))
            continue;
        auto withTail = args;
        withTail.addArray ({ "--tail", "0" });
        const auto result = run (withTail);
        EXPECT_NE (result.exitCode, 0) << args.joinIntoString (" ");
        EXPECT_NE (result.err.find ("must not be the input"), std::string::npos) << result.err;
        EXPECT_EQ (fileBytes (input), original) << args.joinIntoString (" ");
    }
    if (mirrored)
        std::system (("fusermount -u '" + mirror.getFullPathName().toStdString() + "'").c_str());
    mirror.deleteRecursively();

    // The same bytes in a file of its own (a dry render of the take) are an
    // output like any other.
    const auto copy = folder.getChildFile ("copy.wav");
    ASSERT_TRUE (input.copyFileTo (copy));
    EXPECT_EQ (run ({ input.getFullPathName(), copy.getFullPathName(), "--tail", "0" }).exitCode, 0);
    EXPECT_EQ (fileBytes (input), original);

    // The same for the state a render starts from.
    NimbReverbAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto state = folder.getChildFile ("take.state");
    ASSERT_TRUE (state.replaceWithData (block.getData(), block.getSize()));
    const auto stateLink = folder.getChildFile ("state-link.wav");
    ASSERT_EQ (::symlink (state.getFullPathName().toRawUTF8(), stateLink.getFullPathName().toRawUTF8()), 0);
    const auto result = run ({ input.getFullPathName(), stateLink.getFullPathName(), "--state", state.getFullPathName() });
    EXPECT_NE (result.err.find ("must not be the session state"), std::string::npos) << result.err;
    EXPECT_EQ (state.getSize(), (juce::int64) block.getSize());
}

// A link to another file stays a link; the file it names gets the render.
TEST_F (RendererSafety, ReplacesTheFileALinkNamesAndKeepsTheLink)
{
    const auto target = folder.getChildFile ("target.wav");
    target.replaceWithText ("old render");
    const auto link = folder.getChildFile ("out.wav");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    const auto result = run ({ input.getFullPathName(), link.getFullPathName(), "--tail", "0" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (link.isSymbolicLink());
    auto reader = readerFor (target);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4800);
}

// A FIFO or a device is written into, never replaced; a folder is refused.
TEST_F (RendererSafety, WritesIntoAFifoAndRefusesAFolder)
{
    const auto fifo = folder.getChildFile ("listen.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const juce::StringArray options { "--tail", "0.2", "--set", "space=Plate" };
    for (const char* format : { "--float", "" })
    {
        SCOPED_TRACE (format);
        FifoReader listener (fifo.getFullPathName().toStdString());
        auto args = juce::StringArray { input.getFullPathName(), fifo.getFullPathName() };
        args.addArray (options);
        if (*format != 0)
            args.add (format);
        const auto result = run (args);
        const auto streamed = listener.finish (20s);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE (isFifo (fifo)) << "the FIFO was replaced";

        // The stream holds the same WAV a file gets, header sizes included.
        const auto file = folder.getChildFile ("file.wav");
        args.set (1, file.getFullPathName());
        ASSERT_EQ (run (args).exitCode, 0);
        const auto streamedCopy = folder.getChildFile ("streamed.wav");
        writeBytes (streamedCopy, streamed);
        auto fromStream = readerFor (streamedCopy);
        auto fromFile = readerFor (file);
        ASSERT_NE (fromStream, nullptr) << streamed.size() << " bytes";
        ASSERT_NE (fromFile, nullptr);
        ASSERT_EQ (fromStream->lengthInSamples, fromFile->lengthInSamples);
        EXPECT_EQ (fromStream->lengthInSamples, 4800 + 9600);
        EXPECT_EQ (fromStream->usesFloatingPointData, fromFile->usesFloatingPointData);
        const int length = (int) fromFile->lengthInSamples;
        juce::AudioBuffer<float> a (2, length), b (2, length);
        fromStream->read (&a, 0, length, 0, true, true);
        fromFile->read (&b, 0, length, 0, true, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << channel << ":" << i;
    }

    const auto emptyFolder = folder.getChildFile ("out.wav");
    ASSERT_TRUE (emptyFolder.createDirectory());
    const auto refused = run ({ input.getFullPathName(), emptyFolder.getFullPathName(), "--tail", "0" });
    EXPECT_NE (refused.exitCode, 0);
    EXPECT_NE (refused.err.find ("is a folder"), std::string::npos) << refused.err;
    EXPECT_TRUE (emptyFolder.isDirectory());
}

TEST_F (RendererSafety, WritesIntoACharacterDeviceWithoutReplacingIt)
{
    // A private copy of /dev/null, so a renderer that replaced it would not
    // replace the system's.
    const auto device = folder.getChildFile ("null");
    if (::mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root)";

    const auto result = run ({ input.getFullPathName(), device.getFullPathName(), "--tail", "0.1" });
    EXPECT_EQ (result.exitCode, 0) << result.err;
    struct stat info {};
    ASSERT_EQ (::lstat (device.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISCHR (info.st_mode)) << "the device was replaced by a regular file";
    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty());
}

// No way the renderer can die leaves a file behind, not even SIGKILL: OUT is
// written unnamed until it is complete. An OUT that was there keeps its content.
TEST_F (RendererSafety, ASignalLeavesNoTemporaryFileBehind)
{
    const auto out = folder.getChildFile ("long.wav");
    const struct
    {
        int signal;
        bool outWasThere;
        std::optional<rlim_t> cpuSeconds; // set: the kernel sends the signal at this CPU time
    } deaths[] = {
        { SIGINT, false, {} },   { SIGTERM, true, {} },  { SIGHUP, false, {} },    { SIGQUIT, true, {} },
        { SIGKILL, false, {} },  { SIGKILL, true, {} },  { SIGSEGV, false, {} },   { SIGUSR1, true, {} },
        { SIGUSR2, false, {} },  { SIGALRM, true, {} },  { SIGVTALRM, false, {} }, { SIGPROF, true, {} },
        { SIGXCPU, false, 1 },
    };

    for (const auto& death : deaths)
    {
        SCOPED_TRACE (::strsignal (death.signal) + std::string (death.outWasThere ? ", over an earlier OUT" : ""));
        out.deleteFile();
        if (death.outWasThere)
        {
            ASSERT_TRUE (out.replaceWithText ("earlier render"));
        }

        // Ten minutes of frozen tail keep the renderer busy long enough to be
        // interrupted, at the full cost of the reverb (a tail that has died away
        // would be rendered in a moment).
        // AddressSanitizer would take a SIGSEGV for a fault of its own to report and abort; this
        // one comes from kill and must end the renderer as it ends any build.
        RendererProcess renderer ({ input.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "600",
                                    "--set", "freeze=on" },
                                  ChildSetup { {}, death.cpuSeconds, { "ASAN_OPTIONS=handle_segv=0" }, {}, {} });
        if (! death.cpuSeconds)
        {
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (! renderer.holdsFileIn (folder, input) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (5ms);
            ASSERT_TRUE (renderer.holdsFileIn (folder, input)) << "the render never started writing";
            std::this_thread::sleep_for (200ms);
            renderer.sendSignal (death.signal);
        }

        const auto outcome = renderer.wait (60s);
        ASSERT_TRUE (outcome.finished) << outcome.err;
        EXPECT_EQ (outcome.signal, death.signal) << "exit code " << outcome.exitCode << ": " << outcome.err;

        juce::StringArray left;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            left.add (entry.getFile().getFileName());
        left.sort (false);
        EXPECT_EQ (left.joinIntoString (", "), death.outWasThere ? "in.wav, long.wav" : "in.wav");
        if (death.outWasThere)
        {
            EXPECT_EQ (out.loadFileAsString(), "earlier render");
        }
    }
}

TEST_F (RendererSafety, AFileSizeLimitIsAWriteErrorThatCleansUp)
{
    const auto out = folder.getChildFile ("big.wav");
    RendererProcess renderer ({ input.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "5" },
                              rlim_t (65536));
    const auto outcome = renderer.wait (60s);
    ASSERT_TRUE (outcome.finished);
    EXPECT_EQ (outcome.signal, 0) << "killed by signal " << outcome.signal;
    EXPECT_EQ (outcome.exitCode, 1);
    EXPECT_NE (outcome.err.find ("failed"), std::string::npos) << outcome.err;
    EXPECT_EQ (temporaryFilesIn (folder).joinIntoString (", "), "");
    EXPECT_FALSE (out.exists());

    // The preset is written under the same limit after a render into a FIFO,
    // which no file size limit applies to.
    const auto presetFolder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                                  .getChildFile ("Kalder Audio/Presets/Nimb Reverb");
    const auto fifo = folder.getChildFile ("listen.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    FifoReader listener (fifo.getFullPathName().toStdString());
    RendererProcess saver ({ input.getFullPathName().toStdString(), fifo.getFullPathName().toStdString(), "--tail", "0",
                             "--save-preset", "Too Big To Keep" },
                           rlim_t (100));
    const auto saved = saver.wait (60s);
    listener.finish (10s);
    ASSERT_TRUE (saved.finished);
    EXPECT_EQ (saved.signal, 0) << "killed by signal " << saved.signal;
    EXPECT_EQ (saved.exitCode, 1);
    EXPECT_NE (saved.err.find ("cannot save the preset"), std::string::npos) << saved.err;
    EXPECT_EQ (temporaryFilesIn (presetFolder).joinIntoString (", "), "");
    EXPECT_FALSE (presetFolder.getChildFile ("Too Big To Keep.kdpreset").exists());
}

// --save-preset stores nothing when the render fails.
TEST_F (RendererSafety, SavesThePresetOnlyOnceTheRenderHasSucceeded)
{
    const auto presetFile = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                                .getChildFile ("Kalder Audio/Presets/Nimb Reverb/Unwritten Take.kdpreset");
    const auto unwritable = folder.getChildFile ("missing/folder/out.wav");

    const auto failed = run ({ input.getFullPathName(), unwritable.getFullPathName(), "--tail", "0", "--save-preset", "Unwritten Take" });
    EXPECT_NE (failed.exitCode, 0);
    EXPECT_FALSE (presetFile.exists()) << "a failed render stored its preset";

    const auto out = folder.getChildFile ("out.wav");
    const auto rerun = run ({ input.getFullPathName(), out.getFullPathName(), "--tail", "0", "--save-preset", "Unwritten Take" });
    EXPECT_EQ (rerun.exitCode, 0) << rerun.err;
    EXPECT_TRUE (presetFile.existsAsFile());

    // A name that is taken is refused before anything is rendered.
    const auto again = folder.getChildFile ("again.wav");
    const auto taken = run ({ input.getFullPathName(), again.getFullPathName(), "--save-preset", "unwritten take" });
    EXPECT_NE (taken.err.find ("already exists"), std::string::npos) << taken.err;
    EXPECT_FALSE (again.exists());
    presetFile.deleteFile();
}

// A header that claims more than the file holds.
TEST_F (RendererSafety, BelievesNoHeaderBeyondTheFileSize)
{
    // 244 bytes that declare about 2 GB of 16-bit stereo samples.
    const auto liar = folder.getChildFile ("liar.wav");
    std::string bytes = wavHeader (2, 48000, 16, 500000000);
    for (int i = 0; i < 200; ++i)
        bytes += static_cast<char> (i * 37);
    ASSERT_EQ (bytes.size(), 244u);
    writeBytes (liar, bytes);

    const auto out = folder.getChildFile ("out.wav");
    RendererProcess renderer ({ liar.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "0" });
    const auto outcome = renderer.wait (30s);
    ASSERT_TRUE (outcome.finished) << "still running after 30 s";
    EXPECT_EQ (outcome.signal, 0);
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_LT (outcome.maxRssKilobytes, 300 * 1024);
    EXPECT_NE (outcome.err.find ("holds only 50"), std::string::npos) << outcome.err;
    auto reader = readerFor (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 50);
}

// Memory stays the same however long the input.
TEST_F (RendererSafety, MemoryDoesNotGrowWithTheInput)
{
    const auto measure = [this] (int seconds) {
        const auto wav = folder.getChildFile ("silence-" + juce::String (seconds) + ".wav");
        const auto frames = static_cast<std::uint64_t> (seconds) * 48000;
        writeBytes (wav, wavHeader (2, 48000, 16, frames) + std::string (frames * 4, '\0'));
        const auto out = folder.getChildFile ("out.wav");
        // AddressSanitizer holds freed memory back (up to 256 MB) to catch late uses; without
        // that hold the peak is the renderer's own.
        RendererProcess renderer ({ wav.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "0" },
                                  ChildSetup { {}, {}, { "ASAN_OPTIONS=quarantine_size_mb=0" }, {}, {} });
        const auto outcome = renderer.wait (120s);
        EXPECT_TRUE (outcome.succeeded()) << outcome.err;
        wav.deleteFile();
        return outcome.maxRssKilobytes;
    };

    const auto shortInput = measure (5);
    const auto longInput = measure (90); // 33 MB of samples as floats
    EXPECT_LT (longInput - shortInput, 8 * 1024) << shortInput << " kB for 5 s, " << longInput << " kB for 90 s";
}

// Frame counts past 32 bits.
TEST (RendererLengths, ResampledLengthsNeedSixtyFourBits)
{
    EXPECT_EQ (nimb::render::resampledLength (30000000, 8000.0, 768000.0), 2880000000LL);
    EXPECT_EQ (nimb::render::resampledLength (4410, 44100.0, 96000.0), 9600);
    EXPECT_EQ (nimb::render::resampledLength (1, 768000.0, 8000.0), 1);
    EXPECT_EQ (nimb::render::resampledLength (123456789012LL, 48000.0, 48000.0), 123456789012LL);
}

TEST_F (RendererSafety, StreamedResamplingMatchesResamplingTheWholeInput)
{
    // The renderer resamples in pieces as it goes; the result is the same,
    // frame for frame, as resampling the whole input at once, through the
    // ringing past its end and into the silence after it.
    const auto wav = folder.getChildFile ("odd-length.wav");
    constexpr int frames = 10007;
    const struct
    {
        double from, to;
    } cases[] = { { 44100.0, 96000.0 }, { 96000.0, 44100.0 }, { 192000.0, 8000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " Hz to " + std::to_string (c.to) + " Hz");
        wav.deleteFile();
        writeWav (wav, 2, frames, c.from);
        juce::String error;
        auto input = nimb::render::InputAudio::open (wav, error);
        ASSERT_NE (input, nullptr) << error;
        ASSERT_EQ (input->getLength(), frames);

        const nimb::render::SincResampler resampler (c.from, c.to);
        const auto length = static_cast<int> (nimb::render::resampledLength (frames, c.from, c.to));
        const int rendered = length + 1000;
        const auto firstHeld = resampler.firstInputFor (0);
        const auto lastHeld = resampler.lastInputFor (rendered);
        juce::AudioBuffer<float> whole (2, static_cast<int> (lastHeld - firstHeld + 1));
        whole.clear();
        juce::AudioBuffer<float> written (2, frames);
        readerFor (wav)->read (&written, 0, frames, 0, true, true);
        for (int channel = 0; channel < 2; ++channel)
            whole.copyFrom (channel, static_cast<int> (-firstHeld), written, channel, 0, frames);

        nimb::render::DrySignal dry (*input, c.to);
        ASSERT_EQ (dry.getLength(), length);
        juce::AudioBuffer<float> block (2, 333);
        for (int start = 0; start < rendered; start += 333)
        {
            dry.readNext (block, 333);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 333 && start + i <= rendered; ++i)
                    ASSERT_EQ (block.getSample (channel, i), resampler.outputAt (start + i, whole.getReadPointer (channel), firstHeld))
                        << channel << ":" << start + i;
        }
        EXPECT_EQ (block.getMagnitude (0, 333), 0.0f) << "still ringing 1000 frames past the end";
    }
}

TEST_F (RendererSafety, ALongInputUpsampledDeclaresItsWholeLength)
{
    // An hour of 8 kHz mono, 8-bit, as a sparse file: upsampled to 768 kHz it
    // is 2.88 billion frames, past what an int holds. The WAV header written
    // into a FIFO says so before any audio follows (RF64, 64-bit sizes).
    const auto longInput = folder.getChildFile ("hour.wav");
    constexpr std::uint64_t frames = 30000000;
    writeBytes (longInput, wavHeader (1, 8000, 8, frames));
    ASSERT_EQ (::truncate (longInput.getFullPathName().toRawUTF8(), static_cast<off_t> (44 + frames)), 0);

    const auto fifo = folder.getChildFile ("listen.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    FifoReader listener (fifo.getFullPathName().toStdString(), 80);
    RendererProcess renderer ({ longInput.getFullPathName().toStdString(), fifo.getFullPathName().toStdString(), "--rate", "768000",
                                "--tail", "0" });
    const auto header = listener.finish (60s);
    const auto outcome = renderer.wait (60s); // the renderer stops once the listener has gone
    ASSERT_GE (header.size(), 80u) << outcome.err;
    EXPECT_EQ (header.substr (0, 4), "RF64");
    EXPECT_EQ (header.substr (12, 4), "ds64");
    std::uint64_t sampleCount = 0;
    for (int i = 7; i >= 0; --i)
        sampleCount = (sampleCount << 8) | static_cast<unsigned char> (header[static_cast<std::size_t> (36 + i)]);
    EXPECT_EQ (sampleCount, 2880000000ull);
    EXPECT_TRUE (outcome.finished);
    EXPECT_NE (outcome.exitCode, 0) << "a render whose listener left cannot have succeeded";
}

// Audio the file does not hold is never made up.
TEST_F (RendererSafety, RendersWhatAShortFileHoldsAndSaysSo)
{
    const auto cut = folder.getChildFile ("cut.wav");
    std::string bytes = wavHeader (2, 48000, 16, 48000);
    bytes += fileBytes (input).substr (44, 4800 * 4);
    writeBytes (cut, bytes);

    const auto out = folder.getChildFile ("out.wav");
    const auto result = run ({ cut.getFullPathName(), out.getFullPathName(), "--tail", "0" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.err.find ("warning"), std::string::npos) << result.err;
    EXPECT_NE (result.err.find ("declares 48000 frames but holds only 4800"), std::string::npos) << result.err;
    // The warning, then the closing "wrote OUT".
    EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 2) << result.err;
    auto reader = readerFor (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4800);
}

// FIFOs, devices and huge files as inputs.
TEST_F (RendererSafety, RefusesInputsThatAreNotRegularFilesWithoutReadingThem)
{
    const auto fifo = folder.getChildFile ("x.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto sparse = folder.getChildFile ("huge.state");
    writeBytes (sparse, "");
    ASSERT_EQ (::truncate (sparse.getFullPathName().toRawUTF8(), off_t (3) << 30), 0);

    const auto in = input.getFullPathName().toStdString();
    const auto out = folder.getChildFile ("out.wav").getFullPathName().toStdString();
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        { { fifo.getFullPathName().toStdString(), out }, "not a regular file" },
        { { in, out, "--state", fifo.getFullPathName().toStdString() }, "not a regular file" },
        { { in, out, "--state", "/dev/zero" }, "not a regular file" },
        { { in, out, "--state", sparse.getFullPathName().toStdString() }, "larger than any session" },
        { { in, out, "--preset-file", fifo.getFullPathName().toStdString() }, "is a FIFO, not a regular file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.back());
        RendererProcess renderer (c.args);
        const auto outcome = renderer.wait (20s);
        ASSERT_TRUE (outcome.finished) << "hung";
        EXPECT_EQ (outcome.exitCode, 1) << outcome.err;
        EXPECT_NE (outcome.err.find (c.message), std::string::npos) << outcome.err;
        EXPECT_LT (outcome.maxRssKilobytes, 300 * 1024) << "read what it should have refused";
    }
}

// Names echoed in errors stay on one line and cannot drive a terminal.
TEST_F (RendererSafety, EscapesControlCharactersInWhatItEchoes)
{
    const auto strangeName = folder.getChildFile (juce::String ("a\nb\x1b[2Jc.wav"));
    const juce::StringArray cases[] = {
        { strangeName.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() },
        { input.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName(), "--set", juce::String ("mi\nx\x1b]0;owned\x07=3") },
        { input.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName(), juce::String ("--bad\roption") },
    };

    for (const auto& args : cases)
    {
        const auto result = run (args);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ (result.err.find ('\x1b'), std::string::npos) << result.err;
        EXPECT_EQ (result.err.find ('\r'), std::string::npos) << result.err;
        EXPECT_EQ (result.err.find ('\x07'), std::string::npos) << result.err;
    }

    const auto text = juce::String ("a\nb\tc\x1b[0m") + juce::String::charToString (0x9b) + juce::String::fromUTF8 ("\xc3\xa9");
    EXPECT_EQ (nimb::render::escapeControlCharacters (text), "a\\nb\\tc\\x1b[0m\\u009b" + (juce::String::charToString (0xe9)).toStdString());
}

// The endless tail of FREEZE gets a finite render and a note.
TEST_F (RendererSafety, AFrozenTailRendersForTheLongestTailAllowedWithANote)
{
    const auto out = folder.getChildFile ("out.wav");
    const auto result = run ({ input.getFullPathName(), out.getFullPathName(), "--set", "freeze=on", "--rate", "8000" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.err.find ("FREEZE"), std::string::npos) << result.err;
    auto reader = readerFor (out);
    ASSERT_NE (reader, nullptr);
    // 4800 frames at 48 kHz are 800 at 8 kHz; the last one's time, 799.83,
    // takes the dry part to 801 frames.
    EXPECT_EQ (reader->lengthInSamples, 801 + 600 * 8000);
}

// A FLAC stream ends where its frames end, whatever its header declares: a
// count of 2^36 - 1 over one second of audio, or a file cut to a third. The
// frames rendered are the stream's own, and the shortfall is named.
TEST_F (RendererSafety, AFlacEndsWhereItsFramesEnd)
{
    constexpr int frames = 48000;
    juce::AudioBuffer<float> noise (2, frames);
    nimb::test::fillNoise (noise, 7, 0.25f);
    const auto flac = folder.getChildFile ("take.flac");
    {
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (flac.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (noise, 0, frames);
    }
    juce::AudioBuffer<float> written (2, frames);
    readerFor (flac)->read (&written, 0, frames, 0, true, true);

    const auto bytes = fileBytes (flac);
    ASSERT_EQ (bytes.substr (0, 4), "fLaC");
    ASSERT_EQ (bytes[4] & 0x7f, 0) << "the stream information comes first";
    auto endless = bytes;
    endless[21] = static_cast<char> (endless[21] | 0x0f); // the frame count's 36 bits, all set
    endless.replace (22, 4, "\xff\xff\xff\xff");
    const auto endlessFile = folder.getChildFile ("endless.flac");
    writeBytes (endlessFile, endless);
    const auto cutFile = folder.getChildFile ("cut.flac");
    writeBytes (cutFile, bytes.substr (0, bytes.size() / 3));

    const struct
    {
        juce::File file;
        const char* declaration;
        juce::int64 fewest, most; // frames the stream holds
    } cases[] = {
        { endlessFile, "declares 68719476735 frames", frames, frames },
        // A third of the bytes holds about a third of the frames, in whole FLAC frames.
        { cutFile, "declares 48000 frames", frames / 3 - 8192, frames / 3 + 1024 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        const auto out = folder.getChildFile ("out.wav");
        out.deleteFile();
        // The limit stops a renderer that believed the header long before it filled the disk.
        RendererProcess renderer ({ c.file.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "0",
                                    "--float", "--set", "bypass=on" },
                                  rlim_t (16 << 20));
        const auto outcome = renderer.wait (60s);
        EXPECT_TRUE (outcome.succeeded()) << outcome.err;
        if (! outcome.succeeded())
            continue;
        auto reader = readerFor (out);
        ASSERT_NE (reader, nullptr);
        const auto length = reader->lengthInSamples;
        EXPECT_GE (length, c.fewest);
        EXPECT_LE (length, c.most);
        EXPECT_NE (outcome.err.find (c.declaration + std::string (" but holds only ") + std::to_string (length)), std::string::npos)
            << outcome.err;

        juce::AudioBuffer<float> rendered (2, static_cast<int> (length));
        reader->read (&rendered, 0, static_cast<int> (length), 0, true, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < static_cast<int> (length); ++i)
                ASSERT_EQ (rendered.getSample (channel, i), written.getSample (channel, i)) << channel << ":" << i;
    }
}

// PCM whose samples do not fill their bytes (20 bits in three, 12 in two, the
// sound in the top bits) is read as the samples it holds, padding bits
// ignored; samples packed across bytes are refused with one line.
TEST_F (RendererSafety, ReadsPcmWhoseSamplesDoNotFillTheirBytes)
{
    constexpr int frames = 4800;
    const struct
    {
        const char* name;
        bool aiff;
        int channels, bits, bytesPerSample;
        bool noiseInPadding;
    } cases[] = {
        { "20-bit stereo WAV", false, 2, 20, 3, false },
        { "12-bit mono WAV", false, 1, 12, 2, false },
        { "20-bit stereo WAV, noise in the padding bits", false, 2, 20, 3, true },
        { "20-bit stereo AIFF", true, 2, 20, 3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Random random (42);
        std::string samples;
        std::vector<std::vector<float>> expected (static_cast<std::size_t> (c.channels));
        const int paddingBits = 8 * c.bytesPerSample - c.bits;
        for (int i = 0; i < frames; ++i)
        {
            for (int channel = 0; channel < c.channels; ++channel)
            {
                const int value = random.nextInt (juce::Range<int> (-(1 << (c.bits - 1)), 1 << (c.bits - 1)));
                const int padding = c.noiseInPadding ? random.nextInt (1 << paddingBits) : 0;
                const auto stored = (static_cast<std::uint32_t> (value) << paddingBits) | static_cast<std::uint32_t> (padding);
                samples += c.aiff ? bigEndian (stored, c.bytesPerSample) : littleEndian (stored, c.bytesPerSample);
                // As the reader turns a left-justified 32-bit sample into a float.
                const auto wide = static_cast<int> (static_cast<std::uint32_t> (value) << (32 - c.bits));
                expected[static_cast<std::size_t> (channel)].push_back (static_cast<float> (wide) * (1.0f / static_cast<float> (0x7fffffff)));
            }
        }

        const auto file = folder.getChildFile (c.aiff ? "odd.aiff" : "odd.wav");
        writeBytes (file, c.aiff ? aiffFile (c.channels, frames, c.bits, samples)
                                 : pcmWav (c.channels, 48000, c.bits, c.channels * c.bytesPerSample, samples));
        const auto out = folder.getChildFile ("out.wav");
        out.deleteFile();
        RendererProcess renderer ({ file.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "0", "--float",
                                    "--set", "bypass=on" });
        const auto outcome = renderer.wait (60s);
        EXPECT_TRUE (outcome.succeeded()) << outcome.err;
        auto reader = readerFor (out);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, frames);
        if (reader->lengthInSamples != frames)
            continue;
        juce::AudioBuffer<float> rendered (2, frames);
        reader->read (&rendered, 0, frames, 0, true, true);
        int wrong = 0, firstWrong = -1;
        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < frames; ++i)
                if (rendered.getSample (channel, i) != expected[static_cast<std::size_t> (channel)][static_cast<std::size_t> (i)])
                    firstWrong = (wrong++ == 0 ? i : firstWrong);
        EXPECT_EQ (wrong, 0) << "first at frame " << firstWrong << ": " << rendered.getSample (0, std::max (0, firstWrong)) << " for "
                             << expected[0][static_cast<std::size_t> (std::max (0, firstWrong))];
    }

    // Two 20-bit samples in five bytes: nothing here reads that.
    const auto packed = folder.getChildFile ("packed.wav");
    writeBytes (packed, pcmWav (2, 48000, 20, 5, std::string (5 * 4800, '\x11')));
    const auto out = folder.getChildFile ("packed-out.wav");
    RendererProcess renderer ({ packed.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "0" });
    const auto outcome = renderer.wait (60s);
    ASSERT_TRUE (outcome.finished);
    EXPECT_EQ (outcome.exitCode, 1) << outcome.err;
    EXPECT_NE (outcome.err.find ("not supported"), std::string::npos) << outcome.err;
    EXPECT_EQ (std::count (outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_FALSE (out.exists());
}

// Resampling keeps time: an impulse on the first, the middle and the last
// input frame lands within one output frame of its time, at every rate the
// renderer offers, up and down; a file of one frame keeps its one impulse.
TEST_F (RendererSafety, ResamplingKeepsImpulsesOnTheirTime)
{
    const struct
    {
        int from, to, frames;
    } cases[] = {
        { 44100, 8000, 4410 },  { 44100, 8000, 1 },     { 48000, 44100, 4800 }, { 44100, 48000, 4410 },   { 44100, 96000, 4410 },
        { 48000, 192000, 4800 }, { 44100, 768000, 4410 }, { 44100, 768000, 1 },  { 768000, 8000, 76800 }, { 8000, 768000, 800 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " Hz to " + std::to_string (c.to) + " Hz, " + std::to_string (c.frames) + " frames");
        const std::vector<int> impulses { 0, c.frames / 2, c.frames - 1 };
        juce::AudioBuffer<float> clicks (1, c.frames);
        clicks.clear();
        for (const int at : impulses)
            clicks.setSample (0, at, 1.0f);
        const auto wav = folder.getChildFile ("clicks.wav");
        wav.deleteFile();
        {
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (wav.createOutputStream().release(), c.from, 1, 32, {}, 0));
            ASSERT_NE (writer, nullptr);
            writer->writeFromAudioSampleBuffer (clicks, 0, c.frames);
        }

        const auto out = folder.getChildFile ("out.wav");
        out.deleteFile();
        RendererProcess renderer ({ wav.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--rate", std::to_string (c.to),
                                    "--tail", "0", "--float", "--set", "bypass=on" });
        const auto outcome = renderer.wait (120s);
        ASSERT_TRUE (outcome.succeeded()) << outcome.err;
        auto reader = readerFor (out);
        ASSERT_NE (reader, nullptr);
        const auto length = static_cast<int> (reader->lengthInSamples);
        // The input's duration, and going down in rate up to the frame at or
        // after the last input frame's time.
        const double scale = static_cast<double> (c.to) / c.from;
        EXPECT_EQ (length, std::max (static_cast<int> (std::ceil (c.frames * scale)), static_cast<int> (std::ceil ((c.frames - 1) * scale)) + 1));
        juce::AudioBuffer<float> rendered (1, length);
        reader->read (&rendered, 0, length, 0, true, false);

        const int searchReach = std::max (4, static_cast<int> (0.25 * c.frames / 2 * scale));
        for (const int at : impulses)
        {
            const double expected = at * scale;
            const int from = std::max (0, static_cast<int> (expected) - searchReach);
            const int to = std::min (length, static_cast<int> (expected) + searchReach + 1);
            int peak = from;
            for (int i = from; i < to; ++i)
                if (std::abs (rendered.getSample (0, i)) > std::abs (rendered.getSample (0, peak)))
                    peak = i;
            EXPECT_LE (std::abs (peak - expected), 1.0) << "the impulse on frame " << at << " landed on " << peak << " for " << expected;
            const double fullPeak = 0.4 * std::min (1.0, scale);
            EXPECT_GT (std::abs (rendered.getSample (0, peak)), fullPeak) << "the impulse on frame " << at;
        }

        // The last frame's impulse keeps its energy beside the middle one's,
        // though the render stops soon after it.
        const auto energyAround = [&] (int at) {
            const int reach = std::max (8, static_cast<int> (64 * std::max (1.0, scale)));
            const int centre = static_cast<int> (std::lround (at * scale));
            double sum = 0.0;
            for (int i = std::max (0, centre - reach); i < std::min (length, centre + reach + 1); ++i)
                sum += static_cast<double> (rendered.getSample (0, i)) * rendered.getSample (0, i);
            return sum;
        };
        if (c.frames > 1)
        {
            EXPECT_GT (energyAround (c.frames - 1), 0.4 * energyAround (c.frames / 2)) << "the last frame's impulse lost its energy";
        }
    }
}

// OUT may be standard output: only the WAV goes there, every word to standard error.
TEST_F (RendererSafety, WritesNothingButTheWavToStandardOutput)
{
    RendererProcess renderer ({ input.getFullPathName().toStdString(), "/dev/stdout", "--tail", "0.1" });
    const auto outcome = renderer.wait (60s);
    ASSERT_TRUE (outcome.succeeded()) << outcome.err;
    EXPECT_NE (outcome.err.find ("wrote /dev/stdout"), std::string::npos) << outcome.err;

    constexpr int frames = 4800 + 4800;
    EXPECT_EQ (outcome.out.size(), 44u + frames * 2 * 3) << "the WAV is followed by: " << outcome.out.substr (std::min<std::size_t> (outcome.out.size(), 44u + frames * 6));
    const auto copy = folder.getChildFile ("streamed.wav");
    writeBytes (copy, outcome.out);
    auto reader = readerFor (copy);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, frames);
}

// Every limit a "outside its range" message offers is a value --set takes,
// for every parameter (0.1 read as a double lies below 0.1 as a float).
TEST_F (RendererSafety, TakesEveryLimitItsRangeMessageOffers)
{
    const auto in = input.getFullPathName().toStdString();
    const auto out = folder.getChildFile ("out.wav").getFullPathName().toStdString();
    std::vector<std::string> withLimits { in, out, "--tail", "0" };
    std::vector<std::pair<std::string, std::string>> limits;

    NimbReverbAudioProcessor processor;
    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameter).paramID;
        const auto refused = run ({ input.getFullPathName(), juce::String (out), "--set", id + "=1e30" });
        const std::string marker = "is outside its range ";
        const auto at = refused.err.find (marker);
        ASSERT_NE (at, std::string::npos) << id << ": " << refused.err;
        std::istringstream range (refused.err.substr (at + marker.size()));
        std::string lowest, word, highest;
        range >> lowest >> word >> highest;
        ASSERT_EQ (word, "to") << refused.err;
        for (const auto& limit : { lowest, highest })
        {
            limits.emplace_back (id.toStdString(), limit);
            withLimits.insert (withLimits.end(), { "--set", id.toStdString() + "=" + limit });
        }
    }
    ASSERT_EQ (limits.size(), 2 * static_cast<std::size_t> (processor.getParameters().size()));

    RendererProcess all (withLimits);
    const auto outcome = all.wait (60s);
    if (outcome.succeeded())
        return;

    // Names every limit refused, not just the first.
    std::string refusedLimits;
    for (const auto& [id, limit] : limits)
    {
        RendererProcess one ({ in, out, "--tail", "0", "--set", id + "=" + limit });
        if (! one.wait (60s).succeeded())
            refusedLimits += " " + id + "=" + limit;
    }
    ADD_FAILURE() << "refused:" << refusedLimits << "\n" << outcome.err;
}

// A preset file that is not a file is named for what it is; only a missing one is missing.
TEST_F (RendererSafety, SaysWhatAPresetFileThatIsNotAFileIs)
{
    const auto fifo = folder.getChildFile ("fifo.kdpreset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto subfolder = folder.getChildFile ("folder.kdpreset");
    ASSERT_TRUE (subfolder.createDirectory());

    const struct
    {
        std::string path;
        const char* message;
    } cases[] = {
        { fifo.getFullPathName().toStdString(), "is a FIFO, not a regular file" },
        { subfolder.getFullPathName().toStdString(), "is a folder, not a regular file" },
        { "/dev/null", "is a device, not a regular file" },
        { folder.getChildFile ("missing.kdpreset").getFullPathName().toStdString(), "The preset file is missing." },
    };

    const auto out = folder.getChildFile ("out.wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        RendererProcess renderer ({ input.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--preset-file", c.path });
        const auto outcome = renderer.wait (20s);
        ASSERT_TRUE (outcome.finished) << "hung";
        EXPECT_EQ (outcome.exitCode, 1) << outcome.err;
        EXPECT_NE (outcome.err.find (c.message), std::string::npos) << outcome.err;
        EXPECT_EQ (std::count (outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_FALSE (out.exists());
    }
}

// A preset folder that cannot take the preset (a link to a file in its place,
// a file where a folder on its path should be) is refused before anything is
// rendered, not after the whole render.
TEST_F (RendererSafety, ChecksThePresetFolderBeforeRendering)
{
    const auto dataHome = folder.getChildFile ("data");
    const auto presets = dataHome.getChildFile ("Kalder Audio/Presets");
    const auto notAFolder = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notAFolder.replaceWithText ("not a folder"));

    const std::function<void()> breakTheFolder[] = {
        [&] {
            ASSERT_TRUE (presets.createDirectory());
            ASSERT_EQ (::symlink (notAFolder.getFullPathName().toRawUTF8(), presets.getChildFile ("Nimb Reverb").getFullPathName().toRawUTF8()), 0);
        },
        [&] {
            ASSERT_TRUE (presets.getParentDirectory().createDirectory());
            ASSERT_TRUE (presets.replaceWithText ("a file where the presets folder goes"));
        },
    };

    const auto out = folder.getChildFile ("out.wav");
    for (const auto& breakIt : breakTheFolder)
    {
        dataHome.deleteRecursively();
        breakIt();
        RendererProcess renderer ({ input.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "1",
                                    "--save-preset", "Take" },
                                  ChildSetup { {}, {}, { "XDG_DATA_HOME=" + dataHome.getFullPathName().toStdString() }, {}, {} });
        const auto outcome = renderer.wait (60s);
        ASSERT_TRUE (outcome.finished);
        EXPECT_EQ (outcome.exitCode, 1) << outcome.err;
        EXPECT_NE (outcome.err.find ("cannot save the preset \"Take\""), std::string::npos) << outcome.err;
        EXPECT_NE (outcome.err.find ("is a file, not a folder"), std::string::npos) << outcome.err;
        EXPECT_EQ (std::count (outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_FALSE (out.exists()) << "rendered before refusing";
    }
}

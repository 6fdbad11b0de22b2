// The renderer against a careless or hostile user: it never destroys or
// replaces what it should not, stays bounded in time and memory on every
// input, and keeps what it echoes on one harmless line. Tests that could
// hang, abort or need signals and limits run the built nimb-render in a
// child process (NIMB_RENDER_EXE_UNDER_TEST overrides which one).

#include "PluginProcessor.h"
#include "render/RenderAudio.h"
#include "render/RenderJob.h"
#include "plugin/RendererTestKit.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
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

const char* rendererExecutable()
{
    const char* chosen = std::getenv ("NIMB_RENDER_EXE_UNDER_TEST");
    return chosen != nullptr && *chosen != 0 ? chosen : NIMB_RENDER_EXE;
}

struct Outcome
{
    bool finished = false;  // false: killed after the time limit
    int exitCode = -1;      // when it exited
    int signal = 0;         // when a signal ended it
    std::string err;
    long maxRssKilobytes = 0;

    bool succeeded() const { return finished && signal == 0 && exitCode == 0; }
};

// nimb-render in a child process, its standard error captured.
class RendererProcess
{
public:
    explicit RendererProcess (const std::vector<std::string>& args, std::optional<rlim_t> fileSizeLimit = {})
    {
        std::vector<std::string> all { rendererExecutable() };
        all.insert (all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all)
            argv.push_back (arg.data());
        argv.push_back (nullptr);

        int pipeFds[2];
        if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
            return;

        pid = ::fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls between fork and exec.
            ::dup2 (pipeFds[1], STDERR_FILENO);
            const int devNull = ::open ("/dev/null", O_WRONLY);
            ::dup2 (devNull, STDOUT_FILENO);
            if (fileSizeLimit)
            {
                rlimit limit { *fileSizeLimit, *fileSizeLimit };
                ::setrlimit (RLIMIT_FSIZE, &limit);
            }
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }

        ::close (pipeFds[1]);
        errFd = pipeFds[0];
        ::fcntl (errFd, F_SETFL, O_NONBLOCK);
    }

    ~RendererProcess()
    {
        if (pid > 0 && ! reaped)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        if (errFd >= 0)
            ::close (errFd);
    }

    void sendSignal (int signalNumber) const { ::kill (pid, signalNumber); }

    Outcome wait (std::chrono::milliseconds limit = 60s)
    {
        Outcome outcome;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        rusage usage {};
        for (;;)
        {
            drain();
            const auto done = ::wait4 (pid, &status, WNOHANG, &usage);
            if (done == pid)
                break;
            if (std::chrono::steady_clock::now() > deadline)
            {
                ::kill (pid, SIGKILL);
                ::wait4 (pid, &status, 0, &usage);
                reaped = true;
                drain();
                outcome.err = err;
                return outcome;
            }
            std::this_thread::sleep_for (10ms);
        }
        reaped = true;
        drain();
        outcome.finished = true;
        outcome.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        outcome.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        outcome.err = err;
        outcome.maxRssKilobytes = usage.ru_maxrss;
        return outcome;
    }

private:
    void drain()
    {
        char buffer[4096];
        for (ssize_t n; (n = ::read (errFd, buffer, sizeof (buffer))) > 0;)
            err.append (buffer, static_cast<std::size_t> (n));
    }

    pid_t pid = -1;
    int errFd = -1;
    bool reaped = false;
    std::string err;
};

// Reads a FIFO from another thread the way a listening program would, until
// the writer closes it, a byte limit is reached (then it closes its end), or
// the time runs out. It never blocks on a FIFO nobody opens.
class FifoReader
{
public:
    explicit FifoReader (std::string fifoPath, std::size_t byteLimit = std::numeric_limits<std::size_t>::max())
        : path (std::move (fifoPath)), limit (byteLimit), thread ([this] { run(); })
    {
    }

    ~FifoReader()
    {
        stop = true;
        thread.join();
    }

    // What arrived; waits until the writer closed the FIFO or the limit was reached.
    std::string finish (std::chrono::milliseconds timeout = 60s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (! done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (10ms);
        stop = true;
        thread.join();
        thread = std::thread ([] {});
        return data;
    }

private:
    void run()
    {
        // Close-on-exec: a renderer started meanwhile must not inherit the reading end, or it would
        // never see the listener leave and would block on a full FIFO.
        const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            done = true;
            return;
        }
        while (! stop && data.size() < limit)
        {
            pollfd entry { fd, POLLIN, 0 };
            if (::poll (&entry, 1, 20) <= 0)
                continue;
            char buffer[65536];
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n > 0)
                data.append (buffer, static_cast<std::size_t> (n));
            else if (n == 0 && (entry.revents & POLLHUP) != 0)
                break; // a writer came and went
        }
        ::close (fd);
        done = true;
    }

    std::string path;
    std::size_t limit;
    std::string data;
    std::atomic<bool> stop { false }, done { false };
    std::thread thread;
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

std::string fileBytes (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    std::ofstream (file.getFullPathName().toStdString(), std::ios::binary) << bytes;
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

// Item 1: OUT is IN under another name.
TEST_F (RendererSafety, NeverWritesOverTheInputUnderAnotherName)
{
    const auto original = fileBytes (input);
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_EQ (::symlink (input.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto linkedFolder = folder.getChildFile ("alias");
    ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(), linkedFolder.getFullPathName().toRawUTF8()), 0);
    const auto hardLink = folder.getChildFile ("hard.wav");
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);

    const juce::StringArray outputsThatAreTheInput[] = {
        { link.getFullPathName(), input.getFullPathName() },
        { input.getFullPathName(), link.getFullPathName() },
        { input.getFullPathName(), linkedFolder.getChildFile ("in.wav").getFullPathName() },
        { input.getFullPathName(), hardLink.getFullPathName() },
    };
    for (const auto& args : outputsThatAreTheInput)
    {
        auto withTail = args;
        withTail.addArray ({ "--tail", "0" });
        const auto result = run (withTail);
        EXPECT_NE (result.exitCode, 0) << args.joinIntoString (" ");
        EXPECT_NE (result.err.find ("must not be the input"), std::string::npos) << result.err;
        EXPECT_EQ (fileBytes (input), original) << args.joinIntoString (" ");
    }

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

// Item 1: a link to another file stays a link; the file it names gets the render.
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

// Item 2: a FIFO or a device is written into, never replaced; a folder is refused.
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

// Item 3: a signal or a file size limit leaves no temporary file behind.
TEST_F (RendererSafety, ASignalLeavesNoTemporaryFileBehind)
{
    const auto out = folder.getChildFile ("long.wav");
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (signalNumber);
        // Ten minutes of tail keep the renderer busy long enough to be interrupted.
        RendererProcess renderer ({ input.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "600" });

        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (temporaryFilesIn (folder).isEmpty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (5ms);
        ASSERT_FALSE (temporaryFilesIn (folder).isEmpty()) << "the render never started writing";
        std::this_thread::sleep_for (200ms);

        renderer.sendSignal (signalNumber);
        const auto outcome = renderer.wait (30s);
        ASSERT_TRUE (outcome.finished) << outcome.err;
        EXPECT_EQ (outcome.signal, signalNumber) << "exit code " << outcome.exitCode;
        EXPECT_EQ (temporaryFilesIn (folder).joinIntoString (", "), "");
        EXPECT_FALSE (out.exists());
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

// Item 4: --save-preset stores nothing when the render fails.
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

// Item 5: a header that claims more than the file holds.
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

// Item 5: memory stays the same however long the input.
TEST_F (RendererSafety, MemoryDoesNotGrowWithTheInput)
{
    const auto measure = [this] (int seconds) {
        const auto wav = folder.getChildFile ("silence-" + juce::String (seconds) + ".wav");
        const auto frames = static_cast<std::uint64_t> (seconds) * 48000;
        writeBytes (wav, wavHeader (2, 48000, 16, frames) + std::string (frames * 4, '\0'));
        const auto out = folder.getChildFile ("out.wav");
        RendererProcess renderer ({ wav.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--tail", "0" });
        const auto outcome = renderer.wait (120s);
        EXPECT_TRUE (outcome.succeeded()) << outcome.err;
        wav.deleteFile();
        return outcome.maxRssKilobytes;
    };

    const auto shortInput = measure (5);
    const auto longInput = measure (90); // 33 MB of samples as floats
    EXPECT_LT (longInput - shortInput, 8 * 1024) << shortInput << " kB for 5 s, " << longInput << " kB for 90 s";
}

// Item 6: frame counts past 32 bits.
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
    // frame for frame, as resampling the whole input at once.
    const auto wav = folder.getChildFile ("odd-rate.wav");
    writeWav (wav, 2, 10007, 44100.0);
    juce::String error;
    auto input = nimb::render::InputAudio::open (wav, error);
    ASSERT_NE (input, nullptr) << error;
    ASSERT_EQ (input->getLength(), 10007);

    juce::AudioBuffer<float> whole (2, 10007);
    readerFor (wav)->read (&whole, 0, 10007, 0, true, true);
    const double ratio = 44100.0 / 96000.0;
    const auto length = (int) nimb::render::resampledLength (10007, 44100.0, 96000.0);
    juce::AudioBuffer<float> expected (2, length);
    for (int channel = 0; channel < 2; ++channel)
    {
        std::vector<float> padded ((std::size_t) whole.getNumSamples() + 64, 0.0f);
        std::copy_n (whole.getReadPointer (channel), whole.getNumSamples(), padded.begin());
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (ratio, padded.data(), expected.getWritePointer (channel), length);
    }

    nimb::render::DrySignal dry (*input, 96000.0);
    ASSERT_EQ (dry.getLength(), length);
    juce::AudioBuffer<float> block (2, 333);
    for (int start = 0; start < length + 1000; start += 333)
    {
        dry.readNext (block, 333);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 333; ++i)
                ASSERT_EQ (block.getSample (channel, i), start + i < length ? expected.getSample (channel, start + i) : 0.0f)
                    << channel << ":" << start + i;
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

// Item 7: audio the file does not hold is never made up.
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
    EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    auto reader = readerFor (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4800);
}

// Item 8: FIFOs, devices and huge files as inputs.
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
        { { in, out, "--preset-file", fifo.getFullPathName().toStdString() }, "missing" },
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

// Item 9: names echoed in errors stay on one line and cannot drive a terminal.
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
    EXPECT_EQ (nimb::render::escapeControlCharacters (text), juce::String ("a\\nb\\tc\\x1b[0m\\u009b") + juce::String::charToString (0xe9));
}

// Item 15: the endless tail of FREEZE gets a finite render and a note.
TEST_F (RendererSafety, AFrozenTailRendersForTheLongestTailAllowedWithANote)
{
    const auto out = folder.getChildFile ("out.wav");
    const auto result = run ({ input.getFullPathName(), out.getFullPathName(), "--set", "freeze=on", "--rate", "8000" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.err.find ("FREEZE"), std::string::npos) << result.err;
    auto reader = readerFor (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 800 + 600 * 8000);
}

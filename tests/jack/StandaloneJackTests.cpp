// The standalone application on a JACK server, as most Linux musicians run it: a private server on
// JACK's dummy driver, the application told to use JACK (as a user does once in its audio settings),
// and a client of the test's own that plays a burst of noise into the application and records what
// comes back.

#include "common/ScratchHome.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

constexpr const char* applicationPorts[] = { "Nimb Reverb:in_1", "Nimb Reverb:in_2", "Nimb Reverb:out_1", "Nimb Reverb:out_2" };

// A program run to its end with the test's environment; what it printed.
juce::String outputOf (const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (! child.start (command))
        return {};
    auto text = child.readAllProcessOutput();
    child.waitForProcessToFinish (10000);
    return text;
}

// A process started in the background and killed with the test.
struct Background
{
    explicit Background (std::vector<std::string> args)
    {
        pid = ::fork();
        if (pid == 0)
        {
            std::vector<char*> argv;
            for (auto& arg : args)
                argv.push_back (arg.data());
            argv.push_back (nullptr);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
    }

    ~Background()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        for (int i = 0; i < 50 && ::waitpid (pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for (100ms);
        if (::waitpid (pid, nullptr, WNOHANG) == 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    pid_t pid = -1;
};

// The test's JACK client: two outputs that play a burst of noise once asked, two inputs recorded
// into a buffer sized before the server runs it.
class Loop
{
public:
    static constexpr int channels = 2;

    bool open (std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (client == nullptr && std::chrono::steady_clock::now() < deadline)
        {
            client = jack_client_open ("nimb-jack-test", JackNoStartServer, nullptr);
            if (client == nullptr)
                std::this_thread::sleep_for (200ms);
        }
        if (client == nullptr)
            return false;

        rate = (int) jack_get_sample_rate (client);
        recording.assign ((size_t) rate * 2 * channels, 0.0f);
        for (int c = 0; c < channels; ++c)
        {
            sources[c] = jack_port_register (client, ("source_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            records[c] = jack_port_register (client, ("record_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }
        jack_set_process_callback (client, [] (jack_nframes_t n, void* self) { return static_cast<Loop*> (self)->process ((int) n); }, this);
        return jack_activate (client) == 0;
    }

    ~Loop()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool hasPort (const char* name) const { return client != nullptr && jack_port_by_name (client, name) != nullptr; }

    bool connect (const std::string& from, const std::string& to) const
    {
        return jack_connect (client, from.c_str(), to.c_str()) == 0;
    }

    // Plays the burst and records until the buffer is full.
    void playAndRecord (std::chrono::milliseconds limit)
    {
        started.store (true);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (recorded.load() < frames() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (50ms);
    }

    int frames() const { return (int) recording.size() / channels; }
    int recordedFrames() const { return recorded.load(); }
    int burstFrames() const { return rate / 20; }
    int sampleRate() const { return rate; }

    // Level in dB of full scale over [from, to) seconds from the start of the burst, both channels.
    double levelDb (double from, double to) const
    {
        const int begin = (int) (from * rate), end = std::min ((int) (to * rate), recordedFrames());
        double energy = 0.0;
        for (int i = begin; i < end; ++i)
            for (int c = 0; c < channels; ++c)
                energy += (double) recording[(size_t) (i * channels + c)] * recording[(size_t) (i * channels + c)];
        const double mean = end > begin ? energy / ((end - begin) * channels) : 0.0;
        return mean > 0.0 ? 10.0 * std::log10 (mean) : -400.0;
    }

private:
    int process (int n)
    {
        float* out[channels];
        const float* in[channels];
        for (int c = 0; c < channels; ++c)
        {
            out[c] = static_cast<float*> (jack_port_get_buffer (sources[c], (jack_nframes_t) n));
            in[c] = static_cast<const float*> (jack_port_get_buffer (records[c], (jack_nframes_t) n));
        }

        const bool running = started.load();
        int at = recorded.load();
        for (int i = 0; i < n; ++i)
        {
            const bool inBurst = running && at < burstFrames();
            for (int c = 0; c < channels; ++c)
            {
                noise = noise * 1664525u + 1013904223u;
                out[c][i] = inBurst ? 0.5f * ((float) (noise >> 8) / (float) (1u << 24) * 2.0f - 1.0f) : 0.0f;
                if (running && at < frames())
                    recording[(size_t) (at * channels + c)] = in[c][i];
            }
            if (running && at < frames())
                ++at;
        }
        recorded.store (at);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* sources[channels] {};
    jack_port_t* records[channels] {};
    std::vector<float> recording;
    std::atomic<bool> started { false };
    std::atomic<int> recorded { 0 };
    uint32_t noise = 12345u;
    int rate = 48000;
};

bool waitUntil (const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (100ms);
    }
    return true;
}
} // namespace

TEST (StandaloneOnJack, ConnectsShowsItsPortsAndPassesAudioWithTheReverbApplied)
{
    for (const char* program : { "/usr/bin/jackd", "/usr/bin/jack_lsp" })
        if (! juce::File (program).existsAsFile())
            GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs jackd2)";
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "no X display: run under xvfb-run";

    const nimb::testing::ScratchHome home ("nimb-jack");
    const auto serverName = "nimb-jack-" + std::to_string (::getpid());
    ::setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
    ::setenv ("JACK_NO_START_SERVER", "1", 1);
    ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

    // What a user chooses once in the application's audio settings: JACK, and the input not muted.
    const auto settings = juce::File (std::getenv ("HOME")).getChildFile (".config/Nimb Reverb.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
)"));

    const Background server ({ "/usr/bin/jackd", "--no-realtime", "-n", serverName, "-d", "dummy", "-r", "48000", "-p", "256" });
    Loop loop;
    ASSERT_TRUE (loop.open (20s)) << "the JACK server did not start";

    const Background application ({ NIMB_STANDALONE_EXE });
    ASSERT_TRUE (waitUntil ([&] { return loop.hasPort (applicationPorts[3]); }, 30s)) << "the application never joined the JACK server";

    const auto listed = juce::StringArray::fromLines (outputOf ({ "/usr/bin/jack_lsp" }));
    for (const auto* port : applicationPorts)
        EXPECT_TRUE (listed.contains (port)) << port << " is not among the server's ports:\n" << listed.joinIntoString ("\n");
    std::cout << "jack_lsp:\n" << listed.joinIntoString ("\n") << std::endl;

    ASSERT_TRUE (loop.connect ("nimb-jack-test:source_1", applicationPorts[0]));
    ASSERT_TRUE (loop.connect ("nimb-jack-test:source_2", applicationPorts[1]));
    ASSERT_TRUE (loop.connect (applicationPorts[2], "nimb-jack-test:record_1"));
    ASSERT_TRUE (loop.connect (applicationPorts[3], "nimb-jack-test:record_2"));
    std::this_thread::sleep_for (500ms);

    loop.playAndRecord (20s);
    ASSERT_EQ (loop.recordedFrames(), loop.frames()) << "the server stopped running the test's client";

    // The burst comes back (the dry part of the mix), and after it ends the tail goes on where the
    // input is silence: the reverb ran on the audio JACK gave the application.
    const double burstEnd = (double) loop.burstFrames() / loop.sampleRate();
    const double burst = loop.levelDb (0.0, burstEnd + 0.02);
    const double tail = loop.levelDb (burstEnd + 0.1, burstEnd + 0.6);
    const double late = loop.levelDb (burstEnd + 1.2, 2.0);
    std::cout << "burst " << burst << " dBFS, tail 0.1-0.6 s after it " << tail << " dBFS, 1.2 s after it " << late << " dBFS" << std::endl;
    EXPECT_GT (burst, -20.0) << "the burst did not come back through the application";
    EXPECT_GT (tail, -60.0) << "no reverb tail after the burst";
    EXPECT_LT (tail, burst - 6.0) << "the tail is as loud as the burst";
    EXPECT_LT (late, tail) << "the tail does not decay";
}

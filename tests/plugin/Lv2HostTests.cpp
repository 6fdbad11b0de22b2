// The LV2 bundle in a real LV2 host from Debian: jalv on a dummy JACK server.
// What the plug-in tells jalv about its parameters is what the host's generic
// controls and a DAW's automation lanes start from.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

bool isInstalled (const char* program) { return juce::File ("/usr/bin").getChildFile (program).existsAsFile(); }

// The folder holding the bundle under test: the built one, or the folder of
// another named in NIMB_LV2_BUNDLE_UNDER_TEST to try an older build.
juce::String lv2Folder()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable ("NIMB_LV2_BUNDLE_UNDER_TEST", {});
    return juce::File (chosen.isNotEmpty() ? chosen : juce::String (NIMB_LV2_BUNDLE)).getParentDirectory().getFullPathName();
}

// A child process with its standard input and output on pipes.
class Child
{
public:
    Child (std::vector<std::string> args, const std::map<std::string, std::string>& environment)
    {
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back (arg.data());
        argv.push_back (nullptr);

        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            if (environment.count (entry.substr (0, entry.find ('='))) == 0)
                envText.push_back (entry);
        }
        for (const auto& [name, value] : environment)
            envText.push_back (name + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : envText)
            envp.push_back (entry.data());
        envp.push_back (nullptr);

        int in[2], out[2];
        if (::pipe2 (in, O_CLOEXEC) != 0 || ::pipe2 (out, O_CLOEXEC) != 0)
            return;

        pid = ::fork();
        if (pid == 0)
        {
            ::dup2 (in[0], STDIN_FILENO);
            ::dup2 (out[1], STDOUT_FILENO);
            ::dup2 (out[1], STDERR_FILENO);
            ::execve (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }
        ::close (in[0]);
        ::close (out[1]);
        input = in[1];
        output = out[0];
    }

    ~Child()
    {
        closeInput();
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        if (output >= 0)
            ::close (output);
    }

    void send (const std::string& text) const { juce::ignoreUnused (::write (input, text.data(), text.size())); }

    void closeInput()
    {
        if (input >= 0)
            ::close (input);
        input = -1;
    }

    // The first line the child writes.
    std::string readLine (std::chrono::milliseconds limit)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd entry { output, POLLIN, 0 };
            if (::poll (&entry, 1, 50) <= 0)
                continue;
            char c = 0;
            if (::read (output, &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        return line;
    }

    // Everything the child writes until it closes its output or the time runs out.
    std::string readUntilClosed (std::chrono::milliseconds limit)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd entry { output, POLLIN, 0 };
            if (::poll (&entry, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const auto n = ::read (output, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            text.append (buffer, static_cast<std::size_t> (n));
        }
        return text;
    }

    void terminate()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
            pid = -1;
        }
    }

private:
    pid_t pid = -1;
    int input = -1, output = -1;
};

// jalv.gtk3 with its generic controls on a private virtual X display and a
// private dummy JACK server. With -d it prints every message the plug-in sends
// its controls, so the values it holds are the last patch:Set per parameter.
// (Debian's console jalv 1.6.6 never reads the plug-in's messages: its
// "controls" command prints 0 for every parameter whatever the plug-in says.)
class JalvHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* program : { "jalv.gtk3", "jackd", "jack_wait", "Xvfb" })
            if (! isInstalled (program))
                GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs jalv, jackd2 and xvfb)";

        // A display of its own: Xvfb picks a free number and prints it.
        display = std::make_unique<Child> (std::vector<std::string> { "/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp" },
                                           std::map<std::string, std::string> {});
        // When a display number is taken (another test's Xvfb got there first), Xvfb reports the
        // failed socket and moves on to the next number: read past such lines to the number.
        juce::String number, said;

        for (int line = 0; line < 20 && number.isEmpty(); ++line)
        {
            const auto text = juce::String (display->readLine (10s)).trim();

            if (text.isNotEmpty() && text.containsOnly ("0123456789"))
                number = text;
            else if (text.isEmpty())
                break;
            else
                said << text << "\n";
        }

        ASSERT_TRUE (number.isNotEmpty()) << "Xvfb did not start: " << said;

        // A JACK server of its own on the dummy driver: no sound card, no clash.
        const auto serverName = "nimb-test-" + std::to_string (::getpid());
        environment = { { "DISPLAY", ":" + number.toStdString() },
                        { "JACK_DEFAULT_SERVER", serverName },
                        { "JACK_NO_AUDIO_RESERVATION", "1" },
                        { "JACK_NO_START_SERVER", "1" },
                        { "NO_AT_BRIDGE", "1" },
                        { "LV2_PATH", lv2Folder().toStdString() } };
        server = std::make_unique<Child> (std::vector<std::string> { "/usr/bin/jackd", "--no-realtime", "-n", serverName, "-d", "dummy",
                                                                     "-r", "48000", "-p", "256" },
                                          environment);
        // Until the server answers: a fixed pause was sometimes too short on
        // a loaded machine, and jalv then found no server. jack_wait -w is no
        // help either: it retries only while there is no server at all and
        // gives up on any other failed connection (status 0x21 on one machine,
        // most likely a server still starting), so ask with -c until it says so.
        ASSERT_TRUE (serverAnswers (serverName, 20s)) << "jackd did not start: " << server->readUntilClosed (100ms);
    }

    bool serverAnswers (const std::string& serverName, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            Child check ({ "/usr/bin/jack_wait", "-c", "-s", serverName }, environment);
            const auto answer = juce::String (check.readUntilClosed (5s));
            if (juce::StringArray::fromLines (answer).contains ("running"))
                return true;
            std::this_thread::sleep_for (100ms);
        }
        return false;
    }

    void TearDown() override
    {
        if (server != nullptr)
            server->terminate();
        if (display != nullptr)
            display->terminate();
    }

    // The last value the plug-in sent jalv for each parameter, by parameter ID.
    std::map<std::string, double> valuesJalvReceived (const std::vector<std::string>& extraArguments = {})
    {
        std::vector<std::string> args { "/usr/bin/jalv.gtk3", "-g", "-d" };
        args.insert (args.end(), extraArguments.begin(), extraArguments.end());
        args.push_back (NIMB_LV2_URI);

        std::string transcript;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            Child jalv (args, environment);
            transcript = jalv.readUntilClosed (3s);
            jalv.terminate();
            transcript += jalv.readUntilClosed (2s);

            std::map<std::string, double> values;
            // Each dumped message starts with a line "## Plugin => UI (N bytes) ##" or "## UI => Plugin ...".
            const auto text = juce::String::fromUTF8 (transcript.c_str());
            for (int start = text.indexOf ("\n## "); start >= 0;)
            {
                const int next = text.indexOf (start + 1, "\n## ");
                const auto message = text.substring (start + 4, next < 0 ? text.length() : next);
                start = next;
                if (! message.startsWith ("Plugin => UI") || ! message.contains ("patch:Set"))
                    continue;
                const auto property = message.fromFirstOccurrenceOf ("patch:property <", false, false).upToFirstOccurrenceOf (">", false, false);
                const auto value = message.fromFirstOccurrenceOf ("patch:value \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
                values[property.fromLastOccurrenceOf (":", false, false).toStdString()] = value.getDoubleValue();
            }
            if (values.size() > 1)
                return values;
        }
        ADD_FAILURE() << "jalv received no more than one value:\n" << transcript.substr (0, 4000);
        return {};
    }

    static void expectValues (const std::map<std::string, double>& received, NimbReverbAudioProcessor& expected)
    {
        std::vector<std::string> missing;
        for (auto* parameter : expected.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto id = ranged->getParameterID().toStdString();
            const double plain = ranged->convertFrom0to1 (ranged->getValue());
            if (received.count (id) == 0)
            {
                missing.push_back (id);
                continue;
            }
            EXPECT_NEAR (received.at (id), plain, 1.0e-5 * std::max (1.0, std::abs (plain))) << id;
        }
        EXPECT_TRUE (missing.empty()) << missing.size() << " parameters never reached the host, the first: " << missing.front();
    }

    std::map<std::string, std::string> environment;
    std::unique_ptr<Child> display, server;
};
} // namespace

TEST_F (JalvHost, SeesEveryParameterAtItsValueAfterInstantiation)
{
    NimbReverbAudioProcessor defaults;
    expectValues (valuesJalvReceived(), defaults);
}

TEST_F (JalvHost, SeesEveryParameterAtItsRestoredValueAfterLoadingState)
{
    NimbReverbAudioProcessor saved;
    const std::pair<const char*, float> settings[] = { { "space", 2.0f }, { "decay", 4.5f }, { "mix", 40.0f },
                                                       { "predelaySync", 3.0f }, { "nimbInterval", 4.0f }, { "width", 150.0f } };
    for (const auto& [id, value] : settings)
    {
        auto* parameter = saved.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    juce::MemoryBlock session;
    saved.getStateInformation (session);

    // A state directory as jalv saves one: the plug-in's state string in Turtle.
    const juce::TemporaryFile folder;
    const auto stateFolder = folder.getFile();
    ASSERT_TRUE (stateFolder.createDirectory());
    const juce::String uri (NIMB_LV2_URI);
    stateFolder.getChildFile ("manifest.ttl")
        .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                          "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                          "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
                          "<state.ttl>\n\tlv2:appliesTo <" + uri + "> ;\n\ta pset:Preset ;\n\trdfs:seeAlso <state.ttl> .\n");
    stateFolder.getChildFile ("state.ttl")
        .replaceWithText ("@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                          "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                          "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                          "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                          "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + uri + "> ;\n\tstate:state [\n\t\t<" + uri + ":StateString> \""
                          + session.toBase64Encoding() + "\"\n\t] .\n");

    expectValues (valuesJalvReceived ({ "-l", stateFolder.getFullPathName().toStdString() }), saved);
}

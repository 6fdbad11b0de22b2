// The LV2 bundle in a real LV2 host from Debian: jalv on a dummy JACK server.
// What the plug-in tells jalv about its parameters is what the host's generic
// controls and a DAW's automation lanes start from. With the plug-in's own
// editor in jalv's window (openbox managing it), the editor's BYPASS, the host's
// resizing and the audio through JACK are checked as a user would meet them.

#include "PluginProcessor.h"
#include "ProcessorTestKit.h"
#include "editor/window/EditorLayout.h"
#include "editor/controls/ControlTexts.h"
#include "glass/SegmentSelector.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

bool isInstalled (const char* program) { return juce::File ("/usr/bin").getChildFile (program).existsAsFile(); }

// The bundle under test: the built one, or another named in
// NIMB_LV2_BUNDLE_UNDER_TEST to try an older build.
juce::File lv2Bundle()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable ("NIMB_LV2_BUNDLE_UNDER_TEST", {});
    return juce::File (chosen.isNotEmpty() ? chosen : juce::String (NIMB_LV2_BUNDLE));
}

juce::String lv2Folder() { return lv2Bundle().getParentDirectory().getFullPathName(); }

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

    bool hasExited()
    {
        if (pid > 0 && ::waitpid (pid, nullptr, WNOHANG) == pid)
            pid = -1;
        return pid <= 0;
    }

private:
    pid_t pid = -1;
    int input = -1, output = -1;
};

// Everything a child writes, collected on a thread of its own, so a chatty child
// never blocks on a full pipe while the test does something else.
class Transcript
{
public:
    explicit Transcript (Child& c) : child (c), reader ([this] { collect(); }) {}

    ~Transcript()
    {
        stopping = true;
        reader.join();
    }

    std::string text() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return collected;
    }

private:
    void collect()
    {
        while (! stopping)
        {
            const auto more = child.readUntilClosed (100ms);
            if (more.empty())
                std::this_thread::sleep_for (20ms);
            const std::lock_guard<std::mutex> hold (lock);
            collected += more;
        }
    }

    Child& child;
    mutable std::mutex lock;
    std::string collected;
    std::atomic<bool> stopping { false };
    std::thread reader;
};

// The messages jalv -d dumps from the plug-in to its controls that set a parameter, in order.
// Each dumped message starts with a line "## Plugin => UI (N bytes) ##" or "## UI => Plugin ...".
juce::StringArray parameterMessagesFromPlugin (const std::string& transcript)
{
    juce::StringArray messages;
    const auto text = juce::String::fromUTF8 (transcript.c_str());
    for (int start = text.indexOf ("\n## "); start >= 0;)
    {
        const int next = text.indexOf (start + 1, "\n## ");
        const auto message = text.substring (start + 4, next < 0 ? text.length() : next);
        start = next;
        // A message still being written has no closing " ." yet: it is counted once it has.
        const bool complete = next >= 0 || message.trimEnd().endsWith (".");
        if (complete && message.startsWith ("Plugin => UI") && message.contains ("patch:Set"))
            messages.add (message);
    }
    return messages;
}

juce::String propertyOf (const juce::String& message)
{
    return message.fromFirstOccurrenceOf ("patch:property <", false, false)
        .upToFirstOccurrenceOf (">", false, false)
        .fromLastOccurrenceOf (":", false, false);
}

// The value as written: a quoted literal ("2.0"^^xsd:float), or a bare true or false.
juce::String valueTextOf (const juce::String& message)
{
    return message.fromFirstOccurrenceOf ("patch:value ", false, false).upToFirstOccurrenceOf (" .", false, false).trim();
}

double valueOf (const juce::String& message)
{
    const auto text = valueTextOf (message);
    if (text == "true" || text == "false")
        return text == "true" ? 1.0 : 0.0;
    return text.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false).getDoubleValue();
}

// The value's type as the dump writes it, in the host's atom terms: xsd:float is atom:Float,
// xsd:int atom:Int, a bare true or false atom:Bool.
juce::String atomTypeOf (const juce::String& message)
{
    const auto text = valueTextOf (message);
    if (text == "true" || text == "false")
        return "atom:Bool";
    const auto datatype = text.fromFirstOccurrenceOf ("^^xsd:", false, false);
    if (datatype == "float")
        return "atom:Float";
    if (datatype == "int")
        return "atom:Int";
    return "an unexpected " + text;
}

// The value type the bundle's description gives each parameter (its rdfs:range), by parameter ID.
std::map<std::string, juce::String> declaredTypes (const juce::File& description)
{
    std::map<std::string, juce::String> types;
    juce::String parameter;
    for (const auto& line : juce::StringArray::fromLines (description.loadFileAsString()))
    {
        if (line.startsWith ("plug:"))
            parameter = line.fromFirstOccurrenceOf ("plug:", false, false).trim();
        else if (! line.startsWithChar ('\t'))
            parameter.clear();
        else if (parameter.isNotEmpty() && line.trim().startsWith ("rdfs:range "))
            types[parameter.toStdString()] = line.fromFirstOccurrenceOf ("rdfs:range ", false, false).upToFirstOccurrenceOf (" ", false, false);
    }
    return types;
}

juce::File bundleDescription() { return lv2Bundle().getChildFile ("dsp.ttl"); }

// Each message carries its value in the type the description promises the host for that parameter.
void expectDeclaredTypes (const juce::StringArray& messages)
{
    const auto declared = declaredTypes (bundleDescription());
    ASSERT_EQ (declared.size(), 33u) << bundleDescription().getFullPathName();
    for (const auto& message : messages)
    {
        const auto id = propertyOf (message).toStdString();
        ASSERT_EQ (declared.count (id), 1u) << id;
        EXPECT_EQ (atomTypeOf (message), declared.at (id)) << id << " is declared " << declared.at (id) << " but sent as:\n" << message;
    }
}

template <typename Condition>
bool waitUntil (Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (100ms);
    }
    return true;
}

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
       #ifdef NIMB_SANITIZED_BUNDLES
        GTEST_SKIP() << "jalv, built without the sanitizers, cannot load a bundle built with them "
                        "(with the sanitizer's runtime preloaded, it hangs in GTK's start-up)";
       #endif
        for (const char* program : { "jalv.gtk3", "jackd", "jack_wait", "Xvfb", "stdbuf" })
            if (! isInstalled (program))
                GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs jalv, jackd2 and xvfb)";

        // A display of its own: Xvfb picks a free number and prints it.
        display = std::make_unique<Child> (std::vector<std::string> { "/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp",
                                                                                "-screen", "0", "1920x1200x24" },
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
        // Line-buffered: jalv says "Exiting..." on stderr, which otherwise lands inside a message
        // wherever the buffered dump happens to be cut.
        std::vector<std::string> args { "/usr/bin/stdbuf", "-oL", "/usr/bin/jalv.gtk3", "-g", "-d" };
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
            const auto messages = parameterMessagesFromPlugin (transcript);
            for (const auto& message : messages)
                values[propertyOf (message).toStdString()] = valueOf (message);
            if (values.size() > 1)
            {
                expectDeclaredTypes (messages);
                return values;
            }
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

namespace
{
// The plug-in's own editor in jalv's window, managed by openbox as on a desktop.
// (jalv's -n, which leaves out the menu, also stops its dump.) Screens are read
// back with ImageMagick, the window is driven with xdotool, and JACK's example
// clients play a sine through the plug-in and record what comes out.
class JalvEditorHost : public JalvHost
{
protected:
    void SetUp() override
    {
        JalvHost::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;

        for (const char* program : { "openbox", "xdotool", "xwininfo", "xprop", "import", "stdbuf" })
            if (! isInstalled (program))
                GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs openbox, xdotool and imagemagick)";

        windowManager = std::make_unique<Child> (std::vector<std::string> { "/usr/bin/openbox" }, environment);
        ASSERT_TRUE (waitUntil ([this] { return juce::String (run ({ "/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK" })).contains ("window id"); }, 20s))
            << "openbox did not start";

        // Line-buffered, so each dumped message arrives as it is written.
        jalv = std::make_unique<Child> (std::vector<std::string> { "/usr/bin/stdbuf", "-oL", "/usr/bin/jalv.gtk3", "-d",
                                                                   "--jack-name=" + jackName, "-x", NIMB_LV2_URI },
                                        environment);
        dump = std::make_unique<Transcript> (*jalv);

        ASSERT_TRUE (waitUntil ([this] { return editorWindowShows(); }, 60s))
            << "jalv showed no editor:\n" << dump->text().substr (0, 4000);
        ASSERT_TRUE (waitUntil ([this] { return valuesReceived() == 33; }, 30s))
            << "jalv received " << valuesReceived() << " of the 33 values:\n" << dump->text().substr (0, 4000);
    }

    void TearDown() override
    {
        dump.reset();
        jalv.reset();
        windowManager.reset();
        JalvHost::TearDown();
    }

    std::string run (std::vector<std::string> args) const
    {
        Child child (std::move (args), environment);
        child.closeInput();
        return child.readUntilClosed (10s);
    }

    int valuesReceived() const
    {
        std::set<juce::String> seen;
        for (const auto& message : parameterMessagesFromPlugin (dump->text()))
            seen.insert (propertyOf (message));
        return (int) seen.size();
    }

    int messagesFromPlugin() const { return parameterMessagesFromPlugin (dump->text()).size(); }

    // jalv's window, named after the plug-in; 0 until it exists.
    juce::String window() const
    {
        return juce::StringArray::fromLines (run ({ "/usr/bin/xdotool", "search", "--name", "^Nimb Reverb$" }))[0].trim();
    }

    // The window's place on the screen and its size, from xwininfo.
    juce::Rectangle<int> screenArea (const juce::String& id) const
    {
        const auto info = juce::String (run ({ "/usr/bin/xwininfo", "-id", id.toStdString() }));
        const auto field = [&info] (const char* name) {
            return info.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
        };
        return { field ("Absolute upper-left X:"), field ("Absolute upper-left Y:"), field ("Width:"), field ("Height:") };
    }

    // Below jalv's menu, the window jalv gives the plug-in's editor (a socket holding a plug that
    // holds the editor's own window), as xwininfo -tree lists it: "  0x40000b (has no name): ()  1100x740+0+25  +410+250".
    // Its id, or empty while the editor's window is not there yet.
    juce::String editorArea() const
    {
        const auto id = window();
        if (id.isEmpty())
            return {};
        const auto lines = juce::StringArray::fromLines (run ({ "/usr/bin/xwininfo", "-tree", "-id", id.toStdString() }));
        juce::String socket;
        for (const auto& line : lines)
        {
            const auto depth = line.indexOf ("0x");
            if (depth == 5 && ! line.contains (" 1x1+"))
                socket = line.trim().upToFirstOccurrenceOf (" ", false, false);
            else if (depth > 8 && socket.isNotEmpty())
                return socket;
        }
        return {};
    }

    bool editorWindowShows() const { return editorArea().isNotEmpty(); }

    juce::Image capture (juce::Rectangle<int> area) const
    {
        const juce::TemporaryFile shot (".png");
        run ({ "/usr/bin/import", "-window", "root", "-crop",
               (juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" + juce::String (area.getX()) + "+"
                + juce::String (area.getY()))
                   .toStdString(),
               "+repage", shot.getFile().getFullPathName().toStdString() });
        return juce::ImageFileFormat::loadFrom (shot.getFile());
    }

    // Around the editor, the wrapper paints its window pure black; the editor itself never has a
    // black row or column (its darkest colour is the field's 0x050608). So the editor reaches as
    // far as the last row and column that are not entirely black.
    static juce::Rectangle<int> editorIn (const juce::Image& image)
    {
        const auto blackRow = [&image] (int y) {
            for (int x = 0; x < image.getWidth(); ++x)
                if ((image.getPixelAt (x, y).getARGB() & 0xffffffu) != 0)
                    return false;
            return true;
        };
        const auto blackColumn = [&image] (int x) {
            for (int y = 0; y < image.getHeight(); ++y)
                if ((image.getPixelAt (x, y).getARGB() & 0xffffffu) != 0)
                    return false;
            return true;
        };
        int width = image.getWidth(), height = image.getHeight();
        while (height > 0 && blackRow (height - 1))
            --height;
        while (width > 0 && blackColumn (width - 1))
            --width;
        return { width, height };
    }

    const std::string jackName = "nimb-" + std::to_string (::getpid());
    std::unique_ptr<Child> windowManager, jalv;
    std::unique_ptr<Transcript> dump;
};

// The share of samples in which two recorded channels are bit for bit the same. A dry output
// matches its input exactly; a processed one hardly ever does. On a loaded machine the dummy
// JACK server can run a cycle without jalv, whose output port then holds no fresh samples, so
// a whole recording is not required to match: a few such cycles leave the share near 1.
double shareOfSameSamples (const juce::AudioBuffer<float>& recording, int a, int b)
{
    const auto* first = recording.getReadPointer (a);
    const auto* second = recording.getReadPointer (b);
    int same = 0;
    for (int i = 0; i < recording.getNumSamples(); ++i)
        same += std::memcmp (first + i, second + i, sizeof (float)) == 0 ? 1 : 0;
    return recording.getNumSamples() > 0 ? (double) same / recording.getNumSamples() : 0.0;
}
} // namespace

// JUCE 7.0.5's LV2 wrapper set the plug-in's bypass parameter from the host's
// enable port on every block and sent the host that value each time: BYPASS
// fell back at once, and an idle plug-in sent jalv 187 messages a second.
TEST_F (JalvEditorHost, TheEditorsBypassMakesTheOutputDryAndAnIdlePluginSendsNothing)
{
    for (const char* program : { "jack_simple_client", "jack_connect", "jack_rec" })
        if (! isInstalled (program))
            GTEST_SKIP() << program << " is not installed (it comes with jackd2)";

    // A sine through the plug-in; jack_rec records the sine and the plug-in's output side by side.
    Child sine ({ "/usr/bin/jack_simple_client" }, environment);
    const std::string plugin = jackName + ":";
    for (const auto& [from, to] : { std::pair { "jack_simple_client:output1", plugin + "audio_in_1" },
                                   std::pair { "jack_simple_client:output2", plugin + "audio_in_2" } })
        ASSERT_TRUE (waitUntil ([&, f = std::string (from), t = to] {
                         Child connect ({ "/usr/bin/jack_connect", f, t }, environment);
                         connect.readUntilClosed (5s);
                         return juce::String (run ({ "/usr/bin/jack_lsp", "-c", f })).contains (t);
                     }, 20s))
            << from << " -> " << to;

    const auto record = [&] {
        const juce::TemporaryFile file (".wav");
        run ({ "/usr/bin/jack_rec", "-f", file.getFile().getFullPathName().toStdString(), "-d", "1", "-b", "32",
               "jack_simple_client:output1", plugin + "audio_out_1", "jack_simple_client:output2", plugin + "audio_out_2" });
        juce::AudioBuffer<float> recording;
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (file.getFile().createInputStream().release(), true));
        if (reader != nullptr && reader->numChannels == 4)
        {
            recording.setSize (4, (int) reader->lengthInSamples);
            reader->read (&recording, 0, recording.getNumSamples(), 0, true, true);
        }
        return recording;
    };

    const auto before = record();
    ASSERT_GT (before.getNumSamples(), 24000);
    ASSERT_GT (before.getMagnitude (0, 0, before.getNumSamples()), 0.1f);
    EXPECT_LT (shareOfSameSamples (before, 0, 1), 0.1) << "the plug-in's output was dry before BYPASS";

    // Click BYPASS where the editor lays it out at its opening size.
    const auto bypass = nimb::ui::EditorLayout::forSize (1100, 740).bypass.getCentre();
    const auto toggledAt = messagesFromPlugin();
    run ({ "/usr/bin/xdotool", "mousemove", "--window", editorArea().toStdString(), std::to_string (bypass.x), std::to_string (bypass.y),
           "click", "1" });
    ASSERT_TRUE (waitUntil ([&] { return messagesFromPlugin() > toggledAt; }, 20s)) << "the plug-in told jalv nothing of BYPASS";

    // Then a quiet second: nothing more than BYPASS itself, once.
    std::this_thread::sleep_for (1500ms);
    const auto messages = parameterMessagesFromPlugin (dump->text());
    ASSERT_EQ (messages.size(), toggledAt + 1) << messages[messages.size() - 1];
    EXPECT_EQ (propertyOf (messages[toggledAt]), "bypass");
    EXPECT_EQ (valueOf (messages[toggledAt]), 1.0);

    const auto after = record();
    ASSERT_GT (after.getNumSamples(), 24000);
    EXPECT_GT (shareOfSameSamples (after, 0, 1), 0.9) << "left output is not the dry input";
    EXPECT_GT (shareOfSameSamples (after, 2, 3), 0.9) << "right output is not the dry input";
}

namespace
{
// Where a segment of one of the editor's selectors lies at the opening size, in editor
// coordinates: a selector of the same labels at the layout's place shares its cells. (An
// editor of our own would open a connection to the test's display, not jalv's.)
juce::Point<int> segmentCentre (const juce::String& parameterId, const juce::StringArray& labels, juce::Rectangle<int> area, int segment)
{
    NimbReverbAudioProcessor processor;
    plexa::glass::SegmentSelector selector (*processor.getParameterTree().getParameter (parameterId), labels);
    selector.setBounds (area);
    return area.getPosition() + selector.getSegmentBounds (segment).getCentre().roundToInt();
}
} // namespace

// A change made in the editor reaches the host at once, as the value the editor shows, in the
// type the bundle's description declares for it. The wrapper sends every value as a float, and
// the description called the switches booleans and the choices integers.
TEST_F (JalvEditorHost, EditorChangesReachTheHostInTheirDeclaredTypes)
{
    const auto layout = nimb::ui::EditorLayout::forSize (1100, 740);
    struct Change { const char* id; juce::Point<int> where; double value; };
    const Change changes[] {
        { "freeze", layout.freeze.getCentre(), 1.0 },
        { "space", segmentCentre (nimb::param::space, nimb::theme::spaceShort, layout.spaceSelector, 2), 2.0 }, // Plate
        { "era", segmentCentre (nimb::param::era, nimb::ui::text::eraLabels, layout.eraSelector, 2), 2.0 },     // Vintage
        { "bypass", layout.bypass.getCentre(), 1.0 },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.id);
        const auto before = messagesFromPlugin();
        run ({ "/usr/bin/xdotool", "mousemove", "--window", editorArea().toStdString(), std::to_string (change.where.x),
               std::to_string (change.where.y), "click", "1" });
        ASSERT_TRUE (waitUntil ([&] { return messagesFromPlugin() > before; }, 20s)) << "the plug-in told jalv nothing";
        std::this_thread::sleep_for (300ms);

        const auto messages = parameterMessagesFromPlugin (dump->text());
        ASSERT_EQ (messages.size(), before + 1) << messages[messages.size() - 1];
        EXPECT_EQ (propertyOf (messages[before]), change.id);
        EXPECT_EQ (valueOf (messages[before]), change.value);
        expectDeclaredTypes ({ messages[before] });
    }
}

// The editor keeps its proportions. Asked for a window of others, it used to grow
// past the window's right or bottom edge (BYPASS read "BYPAS"); it takes the
// largest size of its own that fits inside instead.
TEST_F (JalvEditorHost, AfterEachResizeTheEditorLiesWhollyInsideTheWindow)
{
    const auto id = window().toStdString();
    const auto area = editorArea();
    run ({ "/usr/bin/xdotool", "windowmove", id, "0", "0" });

    for (const auto& [width, height] : { std::pair { 1400, 1000 }, std::pair { 1650, 900 }, std::pair { 1150, 900 } })
    {
        SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height));
        run ({ "/usr/bin/xdotool", "windowsize", id, std::to_string (width), std::to_string (height) });
        ASSERT_TRUE (waitUntil ([&] { return screenArea (id).getWidth() == width && screenArea (id).getHeight() == height; }, 20s))
            << "the window stayed " << screenArea (id).toString();

        // The largest of the editor's own proportions inside jalv's area below its menu: its full
        // width or its full height, and never past either.
        juce::Rectangle<int> editor, given;
        const auto fits = [&] {
            given = screenArea (area);
            if (given.getWidth() != width || given.getBottom() != screenArea (id).getBottom())
                return false;
            const auto shot = capture (given);
            if (! shot.isValid() || shot.getBounds() != given.withZeroOrigin())
                return false;
            editor = editorIn (shot);
            const auto ratioGap = std::abs (editor.getWidth() - editor.getHeight() * 1100.0 / 740.0);
            return ratioGap < 1.5 && (editor.getWidth() == given.getWidth() || editor.getHeight() == given.getHeight());
        };
        EXPECT_TRUE (waitUntil (fits, 20s)) << "in " << given.toString() << " the editor shows as " << editor.toString()
                                             << ", which is not all of an editor in its 1100 x 740 proportions";
    }
}

// From its frame the host's window shrinks as far as the editor does: to 922 x 620 below jalv's
// menu. The window around the editor had no limits of its own, and GTK took the size the editor
// opened at as the smallest (1100 x 765 with the menu).
TEST_F (JalvEditorHost, TheHostsFrameShrinksToTheEditorsSmallestSize)
{
    const auto id = window();
    const auto menuHeight = screenArea (editorArea()).getY() - screenArea (id).getY();
    const juce::Point<int> smallest { 922, 620 + menuHeight };

    run ({ "/usr/bin/xdotool", "windowsize", id.toStdString(), "700", "500" });
    EXPECT_TRUE (waitUntil ([&] { const auto area = screenArea (id); return juce::Point<int> (area.getWidth(), area.getHeight()) == smallest; }, 10s))
        << "asked for 700 x 500, the window is " << screenArea (id).toString();
}

namespace
{
// The processor as JUCE 7.0.5's LV2 wrapper drives it: processBlock while the host
// has it enabled, processBlockBypassed while the host has it disabled.
std::unique_ptr<NimbReverbAudioProcessor> processorLoadedAs (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<NimbReverbAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}
} // namespace

// With a bypass parameter the wrapper would write the enable port into it on every block.
TEST (Lv2Processor, OffersTheHostNoBypassParameterOfItsOwnButStillAllThirtyThree)
{
    using Type = juce::AudioProcessor::WrapperType;
    for (const auto type : { Type::wrapperType_LV2, Type::wrapperType_VST3, Type::wrapperType_Standalone })
    {
        const auto processor = processorLoadedAs (type);
        SCOPED_TRACE (processor->getWrapperTypeDescription (type));
        EXPECT_EQ (processor->getParameters().size(), 33);
        EXPECT_EQ (processor->getBypassParameter(),
                   type == Type::wrapperType_LV2 ? nullptr : processor->getParameterTree().getParameter ("bypass"));
    }
}

// The user's BYPASS and the host's disable each crossfade to the dry signal over 30 ms,
// independently: neither changes the other, and no switch steps the output.
TEST (Lv2Processor, TheHostsDisableAndTheUsersBypassEachCrossfadeToDry)
{
    constexpr int block = 256, rampSamples = 1440; // 30 ms at 48 kHz
    const auto processor = processorLoadedAs (juce::AudioProcessor::wrapperType_LV2);
    processor->prepareToPlay (48000.0, block);
    nimb::test::setParameter (*processor, "mix", 0.0f);
    nimb::test::setParameter (*processor, "outTrim", -9.0f);

    // A constant dry signal: processed it is trimmed, bypassed it is not.
    const float dry = 0.5f, processed = dry * std::pow (10.0f, -9.0f / 20.0f);
    const float largestStep = (dry - processed) / rampSamples * 1.01f;

    struct Phase { bool userBypass, hostEnabled; float settled; };
    const Phase phases[] {
        { false, true, processed }, { false, false, dry }, { true, false, dry }, { true, true, dry },
        { false, true, processed }, { true, true, dry },   { false, false, dry }, { false, true, processed },
    };

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    float last = processed;
    bool first = true;
    for (const auto& phase : phases)
    {
        SCOPED_TRACE (juce::String ("BYPASS ") + (phase.userBypass ? "on" : "off") + ", host " + (phase.hostEnabled ? "enabled" : "disabled"));
        nimb::test::setParameter (*processor, "bypass", phase.userBypass ? 1.0f : 0.0f);

        for (int n = 0; n < 32; ++n)
        {
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), dry, block);

            if (phase.hostEnabled)
                processor->processBlock (buffer, midi);
            else
                processor->processBlockBypassed (buffer, midi);

            // The first phase starts with the ramps rising from silence after prepareToPlay.
            for (int i = 0; i < block && ! first; ++i)
            {
                ASSERT_LE (std::abs (buffer.getSample (0, i) - last), largestStep) << "block " << n << ", sample " << i;
                last = buffer.getSample (0, i);
            }
            last = buffer.getSample (0, block - 1);
        }
        first = false;
        EXPECT_FLOAT_EQ (buffer.getSample (0, block - 1), phase.settled);
        EXPECT_FLOAT_EQ (buffer.getSample (1, block - 1), phase.settled);
        EXPECT_EQ (processor->getParameterTree().getRawParameterValue ("bypass")->load(), phase.userBypass ? 1.0f : 0.0f);
    }
}

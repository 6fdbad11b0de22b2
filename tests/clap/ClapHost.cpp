/*
 * Provides a small CLAP host for the tests. ClapModule opens a .clap with dlopen, checks its entry
 * and fetches the plug-in factory. ClapInstance creates a plug-in through that factory, offers
 * host extensions from a fixed table, and drives activation, processing, parameter flushes and
 * state save and load. Calls meant for the audio thread run on the test's own thread inside a
 * scope that sets a thread-local flag, so the plug-in's thread checks see them as audio-thread
 * calls. pump plays the host's main loop, delivering requested callbacks and timer ticks.
 */
#include "clap/ClapHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace nimb::test
{
namespace
{
// Set only while an AudioThreadScope lives. It is thread_local, so a flag raised on one thread
// never marks calls made on another.
thread_local bool onAudioThread = false;
// Captured during static initialisation, which runs on the thread that starts the test program.
// That thread is treated as the main thread.
const auto mainThread = std::this_thread::get_id();

// RAII marker: calls made while it lives count as audio-thread calls. The destructor clears the
// flag rather than restoring it, so scopes must not nest.
struct AudioThreadScope
{
    AudioThreadScope() { onAudioThread = true; }
    ~AudioThreadScope() { onAudioThread = false; }
};

// Presents a vector of parameter-value events as a clap_input_events list. The list reaches the
// vector through ctx.
struct InputEvents
{
    std::vector<clap_event_param_value> events;

    // ctx is this object's address at construction. A copy or move keeps the old address, so
    // callers reset ctx after receiving one.
    clap_input_events list { this, size, get };

    static uint32_t size (const clap_input_events* list) { return (uint32_t) static_cast<const InputEvents*> (list->ctx)->events.size(); }

    static const clap_event_header* get (const clap_input_events* list, uint32_t index)
    {
        const auto& events = static_cast<const InputEvents*> (list->ctx)->events;
        // An index past the end yields nullptr instead of reading out of bounds.
        return index < events.size() ? &events[index].header : nullptr;
    }
};

struct OutputEvents
{
    // Accepts every event the plug-in pushes and discards it.
    clap_output_events list { this, tryPush };
    static bool tryPush (const clap_output_events*, const clap_event_header*) { return true; }
};

// Collects what the plug-in writes during a state save. Each write is taken whole, and the full
// size is reported as written.
struct MemoryOutStream
{
    std::vector<uint8_t> bytes;
    clap_ostream stream { this, write };

    static int64_t write (const clap_ostream* stream, const void* data, uint64_t size)
    {
        auto& bytes = static_cast<MemoryOutStream*> (stream->ctx)->bytes;
        const auto* first = static_cast<const uint8_t*> (data);
        bytes.insert (bytes.end(), first, first + size);
        return (int64_t) size;
    }
};

// Feeds a saved byte vector back to the plug-in. It holds only a reference, so the vector must
// outlive the load.
struct MemoryInStream
{
    const std::vector<uint8_t>& bytes;
    size_t position = 0;
    clap_istream stream { this, read };

    static int64_t read (const clap_istream* stream, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<MemoryInStream*> (stream->ctx);
        // The result is clamped to the bytes left, so a read at the end returns 0, which CLAP
        // treats as end of stream.
        const auto count = std::min<uint64_t> (size, self.bytes.size() - self.position);
        std::memcpy (buffer, self.bytes.data() + self.position, (size_t) count);
        self.position += (size_t) count;
        return (int64_t) count;
    }
};
} // namespace

//==============================================================================
ClapModule::ClapModule (const std::string& path)
{
    // RTLD_NOW resolves every symbol here, so an unresolved one fails at load instead of mid-test.
    // RTLD_LOCAL keeps the plug-in's symbols out of libraries loaded later.
    library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        problem = ::dlerror();
        return;
    }

    entry = static_cast<const clap_plugin_entry*> (::dlsym (library, "clap_entry"));
    if (entry == nullptr)
    {
        problem = "no clap_entry in " + path;
        return;
    }
    if (! clap_version_is_compatible (entry->clap_version))
    {
        problem = "incompatible CLAP version";
        return;
    }

    // Each earlier failure returns with problem set and the later pointers left null. initialised
    // stays false unless init succeeds.
    initialised = entry->init (path.c_str());
    if (! initialised)
    {
        problem = "clap_entry.init failed";
        return;
    }

    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        problem = "no plug-in factory";
}

ClapModule::~ClapModule()
{
    // deinit is paired only with a successful init.
    if (initialised)
        entry->deinit();
    // The module stays mapped for the rest of the test run: JUCE inside it
    // keeps static objects (its message manager, its X connection) that
    // would outlive the code they belong to if it were unloaded.
}

//==============================================================================
struct ClapHostCallbacks
{
    static void log (const clap_host* host, clap_log_severity severity, const char* message)
    {
        // Only misbehaviour reports are kept, for tests to check. Every other severity is dropped.
        if (severity == CLAP_LOG_HOST_MISBEHAVING || severity == CLAP_LOG_PLUGIN_MISBEHAVING)
            ClapInstance::of (host).misbehaviourReports.emplace_back (message);
    }

    // A call inside an AudioThreadScope is not a main-thread call, even though it runs on the main
    // thread.
    static bool isMainThread (const clap_host*) { return std::this_thread::get_id() == mainThread && ! onAudioThread; }
    static bool isAudioThread (const clap_host*) { return onAudioThread; }

    static bool registerTimer (const clap_host* host, uint32_t period, clap_id* id)
    {
        // Ids come from a counter that only increases, so an id is never reused after
        // unregisterTimer.
        auto& self = ClapInstance::of (host);
        *id = self.nextTimer++;
        self.timers[*id] = period;
        return true;
    }

    // Reports failure for an id that was never registered or was already removed.
    static bool unregisterTimer (const clap_host* host, clap_id id) { return ClapInstance::of (host).timers.erase (id) > 0; }

    static void rescan (const clap_host*, clap_param_rescan_flags) {}
    static void clear (const clap_host*, clap_id, clap_param_clear_flags) {}
    static void requestFlush (const clap_host*) {}
    static void markDirty (const clap_host* host) { ++ClapInstance::of (host).dirtyMarks; }
    static void latencyChanged (const clap_host*) {}
    static void tailChanged (const clap_host*) {}

    static void resizeHintsChanged (const clap_host*) {}
    // Every resize is granted. The size is recorded for tests to inspect; the host's window is not
    // changed.
    static bool requestResize (const clap_host* host, uint32_t width, uint32_t height)
    {
        ClapInstance::of (host).requestedSize = std::make_pair (width, height);
        return true;
    }
    static bool requestShow (const clap_host*) { return true; }
    static bool requestHide (const clap_host*) { return true; }
    static void closed (const clap_host*, bool) {}

    static void requestRestart (const clap_host*) {}
    static void requestProcess (const clap_host*) {}
    static void requestCallback (const clap_host* host) { ClapInstance::of (host).callbackRequested = true; }

    // The tables have static storage, so the pointers hostExtension hands out stay valid for as
    // long as the plug-in holds them.
    static constexpr clap_host_log logExtension { log };
    static constexpr clap_host_thread_check threadCheck { isMainThread, isAudioThread };
    static constexpr clap_host_timer_support timerSupport { registerTimer, unregisterTimer };
    static constexpr clap_host_params params { rescan, clear, requestFlush };
    static constexpr clap_host_state state { markDirty };
    static constexpr clap_host_latency latency { latencyChanged };
    static constexpr clap_host_tail tail { tailChanged };
    static constexpr clap_host_gui gui { resizeHintsChanged, requestResize, requestShow, requestHide, closed };
};

const void* ClapInstance::hostExtension (const clap_host*, const char* id)
{
    // Searched linearly by id string. An extension not listed gets nullptr, which tells the
    // plug-in the host lacks it.
    const std::pair<const char*, const void*> offered[] = {
        { CLAP_EXT_LOG, &ClapHostCallbacks::logExtension },
        { CLAP_EXT_THREAD_CHECK, &ClapHostCallbacks::threadCheck },
        { CLAP_EXT_TIMER_SUPPORT, &ClapHostCallbacks::timerSupport },
        { CLAP_EXT_PARAMS, &ClapHostCallbacks::params },
        { CLAP_EXT_STATE, &ClapHostCallbacks::state },
        { CLAP_EXT_LATENCY, &ClapHostCallbacks::latency },
        { CLAP_EXT_TAIL, &ClapHostCallbacks::tail },
        { CLAP_EXT_GUI, &ClapHostCallbacks::gui },
    };
    for (const auto& [name, extension] : offered)
        if (std::strcmp (name, id) == 0)
            return extension;
    return nullptr;
}

ClapInstance::ClapInstance (const ClapModule& module, const char* pluginId)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Nimb CLAP test host";
    host.vendor = "Kalder Audio";
    host.url = "";
    host.version = "1";
    host.get_extension = hostExtension;
    host.request_restart = ClapHostCallbacks::requestRestart;
    host.request_process = ClapHostCallbacks::requestProcess;
    host.request_callback = ClapHostCallbacks::requestCallback;

    // host is filled in before this check, so an instance of an unloaded module is still well
    // formed, with a null plugin.
    if (! module.isLoaded())
        return;

    plugin = module.factory->create_plugin (module.factory, &host, pluginId);
    // A plug-in whose init fails is destroyed at once, and plugin is left null so the destructor
    // does nothing.
    if (plugin != nullptr && ! plugin->init (plugin))
    {
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

ClapInstance::~ClapInstance()
{
    if (plugin == nullptr)
        return;
    // The plug-in is stopped and deactivated before destroy.
    deactivate();
    plugin->destroy (plugin);
}

std::vector<clap_param_info> ClapInstance::parameters() const
{
    std::vector<clap_param_info> result;
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    // Indices whose get_info fails are skipped, so the result can be shorter than count.
    for (uint32_t i = 0, count = params->count (plugin); i < count; ++i)
    {
        clap_param_info info {};
        if (params->get_info (plugin, i, &info))
            result.push_back (info);
    }
    return result;
}

std::optional<clap_param_info> ClapInstance::parameterNamed (const std::string& name) const
{
    for (const auto& info : parameters())
        if (name == info.name)
            return info;
    return std::nullopt;
}

double ClapInstance::value (clap_id id) const
{
    // -1.0 is what callers see if get_value fails without writing a value.
    double result = -1.0;
    extension<clap_plugin_params> (CLAP_EXT_PARAMS)->get_value (plugin, id, &result);
    return result;
}

std::string ClapInstance::text (clap_id id, double value) const
{
    char buffer[CLAP_NAME_SIZE] {};
    if (! extension<clap_plugin_params> (CLAP_EXT_PARAMS)->value_to_text (plugin, id, value, buffer, sizeof (buffer)))
        return "(no text)";
    return buffer;
}

bool ClapInstance::activate (double sampleRate, uint32_t maxFrames)
{
    // Deactivating first allows activating again, for example at a new sample rate.
    deactivate();
    // The minimum frame count is 1 and maxFrames is the maximum.
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    if (active)
    {
        const AudioThreadScope audioThread;
        // start_processing is a CLAP audio-thread call, so it runs inside the scope. The return
        // value is true only when activation and processing both succeed.
        processing = plugin->start_processing (plugin);
    }
    return active && processing;
}

void ClapInstance::deactivate()
{
    // stop_processing comes before deactivate, and only for what was started. Calling this twice
    // is harmless.
    if (processing)
    {
        const AudioThreadScope audioThread;
        plugin->stop_processing (plugin);
        processing = false;
    }
    if (active)
    {
        plugin->deactivate (plugin);
        active = false;
    }
}

namespace
{
// The events with the cookies the plug-in gave its parameters.
InputEvents inputEventsFor (const ClapInstance& instance, const std::vector<ParameterEvent>& events)
{
    // Parameter infos are fetched only when there are events to send.
    std::map<clap_id, void*> cookies;
    if (! events.empty())
        for (const auto& info : instance.parameters())
            cookies[info.id] = info.cookie;

    InputEvents in;
    for (const auto& event : events)
    {
        clap_event_param_value value {};
        value.header = { sizeof (clap_event_param_value), event.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        value.param_id = event.id;
        // An id the plug-in did not list gets a null cookie, because operator[] inserts one.
        value.cookie = cookies[event.id];
        // -1 in each of these fields makes the event apply to every note, port, channel and key.
        value.note_id = -1;
        value.port_index = -1;
        value.channel = -1;
        value.key = -1;
        value.value = event.value;
        in.events.push_back (value);
    }
    return in;
}
} // namespace

void ClapInstance::flush (const std::vector<ParameterEvent>& events)
{
    auto in = inputEventsFor (*this, events);
    // in was returned by value, so its ctx may still point at the function's local object.
    // Resetting it points the list at this object.
    in.list.ctx = &in; // the copy's own address
    OutputEvents out;
    // An active plug-in is flushed from the audio thread, an inactive one from the main thread.
    std::optional<AudioThreadScope> audioThread;
    // The optional holds the scope only when active, so an inactive flush stays a main-thread
    // call.
    if (active)
        audioThread.emplace();
    extension<clap_plugin_params> (CLAP_EXT_PARAMS)->flush (plugin, &in.list, &out.list);
}

clap_process_status ClapInstance::process (float* left, float* right, uint32_t frames, const std::vector<ParameterEvent>& events)
{
    auto in = inputEventsFor (*this, events);
    in.list.ctx = &in; // the copy's own address
    OutputEvents out;

    // The same two channel pointers serve as input and output, so the plug-in processes in place
    // and overwrites left and right.
    float* channels[] = { left, right };
    clap_audio_buffer input { channels, nullptr, 2, 0, 0 };
    clap_audio_buffer output { channels, nullptr, 2, 0, 0 };

    clap_process context {};
    context.steady_time = (int64_t) steadyTime;
    context.frames_count = frames;
    context.audio_inputs = &input;
    context.audio_outputs = &output;
    context.audio_inputs_count = 1;
    context.audio_outputs_count = 1;
    context.in_events = &in.list;
    context.out_events = &out.list;
    // steady_time counts frames since this instance was made. For example, two calls of 512 frames
    // give the second call 512.
    steadyTime += frames;

    // The scope covers only the process call; building the context above is not marked as
    // audio-thread work.
    const AudioThreadScope audioThread;
    return plugin->process (plugin, &context);
}

uint32_t ClapInstance::tail() const { return extension<clap_plugin_tail> (CLAP_EXT_TAIL)->get (plugin); }

// Lets tests ask for the tail with the audio-thread flag set, since the plug-in may answer
// differently there.
uint32_t ClapInstance::tailOnAudioThread() const
{
    const AudioThreadScope audioThread;
    return tail();
}

uint32_t ClapInstance::latency() const { return extension<clap_plugin_latency> (CLAP_EXT_LATENCY)->get (plugin); }

std::vector<uint8_t> ClapInstance::saveState() const
{
    MemoryOutStream out;
    if (! extension<clap_plugin_state> (CLAP_EXT_STATE)->save (plugin, &out.stream))
        return {};
    return out.bytes;
}

bool ClapInstance::loadState (const std::vector<uint8_t>& bytes)
{
    // in is a local object and its stream is used only inside this call, so ctx stays valid.
    MemoryInStream in { bytes };
    return extension<clap_plugin_state> (CLAP_EXT_STATE)->load (plugin, &in.stream);
}

ClapInstance::StreamedLoad ClapInstance::loadStateStream (const std::vector<uint8_t>& start, uint64_t length)
{
    // Yields exactly length bytes: those of start first, then zeros. For example, 4 bytes of start
    // with a length of 10 give the 4 bytes followed by 6 zeros.
    struct MadeStream
    {
        const std::vector<uint8_t>& start;
        uint64_t length, position = 0;
        clap_istream stream { this, read };

        static int64_t read (const clap_istream* stream, void* buffer, uint64_t size)
        {
            auto& self = *static_cast<MadeStream*> (stream->ctx);
            const auto count = std::min<uint64_t> (size, self.length - self.position);
            auto* bytes = static_cast<uint8_t*> (buffer);
            for (uint64_t i = 0; i < count; ++i, ++self.position)
                bytes[i] = self.position < self.start.size() ? self.start[(size_t) self.position] : 0;
            return (int64_t) count;
        }
    };

    MadeStream in { start, length };
    const bool accepted = extension<clap_plugin_state> (CLAP_EXT_STATE)->load (plugin, &in.stream);
    // position reports how many bytes the plug-in read before it accepted or rejected the stream.
    return { accepted, in.position };
}

void ClapInstance::pump (std::chrono::milliseconds duration)
{
    const auto* timerSupport = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);
    const auto end = std::chrono::steady_clock::now() + duration;
    // A do-while loop, so even a zero duration gives one pass.
    do
    {
        if (callbackRequested)
        {
            callbackRequested = false;
            plugin->on_main_thread (plugin);
        }
        if (timerSupport != nullptr)
            for (const auto& [id, period] : std::map<clap_id, uint32_t> (timers))
                timerSupport->on_timer (plugin, id);
        // The 10 ms sleep between passes sets how often timers and callbacks are delivered.
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    } while (std::chrono::steady_clock::now() < end);
}
} // namespace nimb::test

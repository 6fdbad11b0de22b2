#pragma once

// A small CLAP host for the tests: loads a .clap module through the C API
// (dlopen, clap_entry, the plug-in factory) and drives one plug-in the way a
// host does, on one thread that is both the main thread and, inside process
// calls, the audio thread. It offers the host extensions the JUCE wrapper
// asks for (log, thread check, timers, parameters, state, latency, tail, GUI)
// and records what the plug-in asks of it.

#include <clap/clap.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimb::test
{
class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    ~ClapModule();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

    bool isLoaded() const { return factory != nullptr; }
    const std::string& error() const { return problem; }

    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

private:
    void* library = nullptr;
    bool initialised = false;
    std::string problem;
};

struct ParameterEvent
{
    uint32_t time;
    clap_id id;
    double value;
};

class ClapInstance
{
public:
    ClapInstance (const ClapModule& module, const char* pluginId);
    ~ClapInstance();

    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;

    bool isCreated() const { return plugin != nullptr; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    std::vector<clap_param_info> parameters() const;
    std::optional<clap_param_info> parameterNamed (const std::string& name) const;
    double value (clap_id id) const;
    std::string text (clap_id id, double value) const;

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    // Runs one block in place on a stereo pair, with these events at their times.
    clap_process_status process (float* left, float* right, uint32_t frames, const std::vector<ParameterEvent>& events = {});

    // Hands the plug-in these events outside processing, as a host does while
    // it is idle: from the audio thread while active, else from the main thread.
    void flush (const std::vector<ParameterEvent>& events);

    uint32_t tail() const;
    // As a host asks from inside its process call.
    uint32_t tailOnAudioThread() const;
    uint32_t latency() const;

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& bytes);

    // Loads from a stream of `length` bytes (`start`, then zeros) made as it
    // is read, so it may be far larger than memory; says how much was read.
    struct StreamedLoad
    {
        bool accepted;
        uint64_t bytesRead;
    };
    StreamedLoad loadStateStream (const std::vector<uint8_t>& start, uint64_t length);

    // Runs the timers the plug-in registered and the main-thread callbacks it
    // asked for, as a host's event loop would, for about this long.
    void pump (std::chrono::milliseconds duration);

    // What the plug-in told the host.
    std::vector<std::string> misbehaviourReports;
    std::optional<std::pair<uint32_t, uint32_t>> requestedSize;
    int dirtyMarks = 0;

    const clap_plugin* plugin = nullptr;

private:
    static const void* hostExtension (const clap_host* host, const char* id);
    static ClapInstance& of (const clap_host* host) { return *static_cast<ClapInstance*> (host->host_data); }

    clap_host host {};
    std::map<clap_id, uint32_t> timers;
    clap_id nextTimer = 1;
    bool callbackRequested = false;
    bool active = false;
    bool processing = false;
    uint64_t steadyTime = 0;

    friend struct ClapHostCallbacks;
};
} // namespace nimb::test

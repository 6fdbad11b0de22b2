// Cost of the processor per stereo frame, beside juce::Reverb and other makers'
// reverbs on the same signal in the same run, so every figure can be read as a
// ratio to theirs. Each benchmark repeats (5 times unless
// --benchmark_repetitions says otherwise) and the medians carry the ratios.

#include "Parameters.h"
#include "PeerRatioReporter.h"
#include "peers/PeerReverbs.h"
#include "PluginProcessor.h"
#include "engine/NimbEngine.h"

#include "ThreadCpuClock.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <juce_audio_basics/juce_audio_basics.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>

using nimb::bench::threadCpuSeconds;

namespace
{
// The peers run at this rate and block size; our benchmarks at the same
// settings are the ones divided by them.
constexpr double peerRate = 48000.0;
constexpr int peerBlock = 512;
constexpr int signalLength = 64 * peerBlock;

// A few seconds of noise bursts and silence, looped over every benchmark.
const juce::AudioBuffer<float>& drySignal()
{
    static const juce::AudioBuffer<float> signal = [] {
        juce::AudioBuffer<float> buffer (2, signalLength);
        juce::Random random (1);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const bool burst = (i / 4800) % 3 == 0;
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, burst ? (random.nextFloat() - 0.5f) * 0.5f : 0.0f);
        }
        return buffer;
    }();
    return signal;
}

// Copies the dry signal's next block into `buffer`, wrapping at its end.
class DryFeed
{
public:
    void next (juce::AudioBuffer<float>& buffer)
    {
        const auto& dry = drySignal();
        for (int done = 0; done < buffer.getNumSamples();)
        {
            const int count = std::min (buffer.getNumSamples() - done, signalLength - position);
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, done, dry, channel, position, count);
            done += count;
            position = (position + count) % signalLength;
        }
    }

private:
    int position = 0;
};

void reportPerFrame (benchmark::State& state, int blockSize)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    // Seconds per stereo frame, printed with its SI prefix (e.g. "41.2ns").
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations() * blockSize),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void setParameter (NimbReverbAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void setSpace (NimbReverbAudioProcessor& processor, int space)
{
    setParameter (processor, nimb::param::space, static_cast<float> (space));
}

// The same decay as the peers' and wet only, like theirs.
std::unique_ptr<NimbReverbAudioProcessor> makeProcessor (int space, double sampleRate, int blockSize)
{
    auto processor = std::make_unique<NimbReverbAudioProcessor>();
    setParameter (*processor, nimb::param::decay, 2.0f);
    setParameter (*processor, nimb::param::mix, 100.0f);
    setSpace (*processor, space);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

juce::String describeOurSettings()
{
    const auto processor = makeProcessor (0, peerRate, peerBlock);
    juce::StringArray settings;
    for (const auto& id : { nimb::param::decay, nimb::param::mix })
    {
        auto* parameter = processor->getParameterTree().getParameter (id);
        settings.add (parameter->getName (64) + " = " + parameter->getCurrentValueAsText() + " " + parameter->getLabel());
    }
    return "Ours: " + settings.joinIntoString (", ");
}

void runJuceReverb (benchmark::State& state)
{
    juce::Reverb reverb;
    reverb.setSampleRate (peerRate);
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.7f; // comb feedback 0.896: about 2 s to fall by 60 dB
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    reverb.setParameters (parameters);

    juce::AudioBuffer<float> buffer (2, peerBlock);
    DryFeed feed;
    for (auto _ : state)
    {
        feed.next (buffer);
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), peerBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerFrame (state, peerBlock);
}

void runPeer (benchmark::State& state, juce::AudioPluginInstance& peer)
{
    juce::AudioBuffer<float> buffer (2, peerBlock);
    juce::MidiBuffer midi;
    DryFeed feed;
    for (auto _ : state)
    {
        feed.next (buffer);
        peer.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerFrame (state, peerBlock);
}

// Feeds the shared dry signal through the processor block after block;
// beforeBlock (index) may change settings outside the timed part.
void runBlocks (benchmark::State& state, NimbReverbAudioProcessor& processor, int blockSize,
                const std::function<void (int)>& beforeBlock = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    DryFeed feed;
    int index = 0;
    for (auto _ : state)
    {
        if (beforeBlock)
        {
            state.PauseTiming();
            beforeBlock (index++);
            state.ResumeTiming();
        }
        feed.next (buffer);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerFrame (state, blockSize);
}

void runProcessor (benchmark::State& state, int space, double sampleRate, int blockSize)
{
    const auto processor = makeProcessor (space, sampleRate, blockSize);
    runBlocks (state, *processor, blockSize);
}

// Hall and Chamber alternate every 12 blocks (128 ms), so two tanks always crossfade.
void runSpaceSwitchCrossfade (benchmark::State& state)
{
    const auto processor = makeProcessor (0, peerRate, peerBlock);
    runBlocks (state, *processor, peerBlock, [&] (int index) {
        if (index % 12 == 0)
            setSpace (*processor, (index / 12) % 2);
    });
}

// Silence once the Hall's tail has died away: this should cost close to nothing.
void runSilenceAfterTail (benchmark::State& state)
{
    const auto processor = makeProcessor (0, peerRate, peerBlock);
    juce::AudioBuffer<float> buffer (2, peerBlock);
    juce::MidiBuffer midi;
    DryFeed().next (buffer);
    processor->processBlock (buffer, midi);
    for (int i = 0; i < static_cast<int> (30.0 * peerRate / peerBlock); ++i)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    }
    for (auto _ : state)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerFrame (state, peerBlock);
}

// A silent block once the space has gone to sleep, beside a busy block of the
// same space in the same run: silence keeps the modulators and grains in time
// without running the space, so it should cost a few per cent of sound at most
// (silent_vs_busy, the goal below 0.05). Both in the thread's CPU time.
void runSilentBlockBesideBusy (benchmark::State& state, int space)
{
    const auto quiet = makeProcessor (space, peerRate, peerBlock);
    const auto busy = makeProcessor (space, peerRate, peerBlock);
    juce::AudioBuffer<float> buffer (2, peerBlock);
    juce::MidiBuffer midi;
    DryFeed feed;
    feed.next (buffer);
    quiet->processBlock (buffer, midi);
    // Long enough for the longest tail (Nimb's regeneration ring) to die and the space to sleep.
    for (int i = 0; i < static_cast<int> (60.0 * peerRate / peerBlock); ++i)
    {
        buffer.clear();
        quiet->processBlock (buffer, midi);
    }

    double silentSeconds = 0.0, busySeconds = 0.0;
    for (auto _ : state)
    {
        buffer.clear();
        const auto silentStart = threadCpuSeconds();
        quiet->processBlock (buffer, midi);
        silentSeconds += threadCpuSeconds() - silentStart;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        state.PauseTiming();
        feed.next (buffer);
        const auto busyStart = threadCpuSeconds();
        busy->processBlock (buffer, midi);
        busySeconds += threadCpuSeconds() - busyStart;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.ResumeTiming();
    }
    reportPerFrame (state, peerBlock);
    const auto blocks = static_cast<double> (std::max<benchmark::IterationCount> (1, state.iterations()));
    state.counters["silent_block_us"] = silentSeconds / blocks * 1.0e6;
    state.counters["busy_block_us"] = busySeconds / blocks * 1.0e6;
    state.counters["silent_vs_busy"] = busySeconds > 0.0 ? silentSeconds / busySeconds : 0.0;
}

// CPU time of this thread only, so time lost to other processes on a busy
// machine does not count as a slow block.
double percentile (std::vector<double> values, double fraction)
{
    const auto rank = static_cast<std::ptrdiff_t> (std::ceil (fraction * static_cast<double> (values.size()))) - 1;
    const auto nth = values.begin() + std::clamp<std::ptrdiff_t> (rank, 0, static_cast<std::ptrdiff_t> (values.size()) - 1);
    std::nth_element (values.begin(), nth, values.end());
    return *nth;
}

// Times each process() on the thread's CPU clock; prepare (index) runs
// before it, outside the timed part.
template <typename Prepare, typename Process>
void timeEachBlock (benchmark::State& state, double budgetSeconds, Prepare&& prepare, Process&& process)
{
    std::vector<double> blockSeconds;
    blockSeconds.reserve (static_cast<size_t> (state.max_iterations));
    int index = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        prepare (index++);
        state.ResumeTiming();

        const auto started = threadCpuSeconds();
        process();
        blockSeconds.push_back (threadCpuSeconds() - started);
    }
    state.counters["worst_block_us"] = *std::max_element (blockSeconds.begin(), blockSeconds.end()) * 1.0e6;
    state.counters["p99.9_block_us"] = percentile (std::move (blockSeconds), 0.999) * 1.0e6;
    state.counters["block_budget_us"] = budgetSeconds * 1.0e6;
}

// Single 32-sample blocks at 192 kHz, each timed on the thread's CPU clock:
// what a host's deadline sees, not the average. The 99.9th percentile shrugs
// off the odd interrupt that the worst block catches. beforeBlock (processor,
// index) changes settings outside the timed part.
void runTimedBlocks192k (benchmark::State& state, const std::function<void (NimbReverbAudioProcessor&, int)>& beforeBlock)
{
    constexpr double highRate = 192000.0;
    constexpr int smallBlock = 32;
    const auto processor = makeProcessor (0, highRate, smallBlock);
    juce::AudioBuffer<float> buffer (2, smallBlock);
    juce::MidiBuffer midi;
    juce::Random random (5);
    timeEachBlock (
        state, smallBlock / highRate,
        [&] (int index) {
            beforeBlock (*processor, index);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < smallBlock; ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);
        },
        [&] { processor->processBlock (buffer, midi); });
}

// While spaces switch and sessions reset.
void runWorstBlockWhileSwitching192k (benchmark::State& state)
{
    runTimedBlocks192k (state, [] (NimbReverbAudioProcessor& processor, int index) {
        if (index % 400 == 0)
            setSpace (processor, (index / 400) % 8);
        if (index % 1000 == 999)
            processor.requestReset();
    });
}

// Thread CPU seconds per frame of `blockSize`-sample blocks over `frames` frames.
double secondsPerFrame (NimbReverbAudioProcessor& processor, int blockSize, int frames)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    DryFeed feed;
    const auto started = threadCpuSeconds();
    for (int done = 0; done < frames; done += blockSize)
    {
        feed.next (buffer);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    return (threadCpuSeconds() - started) / frames;
}

// Hosts under automation send tiny blocks. The timed loop runs `blockSize`
// frames per iteration; vs_512 divides its cost per frame by the same
// processor's in 512-sample blocks, measured beside it in the same run.
void runSmallBlocks (benchmark::State& state, int space, int blockSize)
{
    const auto processor = makeProcessor (space, peerRate, blockSize);
    const auto reference = makeProcessor (space, peerRate, peerBlock);
    secondsPerFrame (*reference, peerBlock, static_cast<int> (peerRate)); // fill the tanks first
    runBlocks (state, *processor, blockSize);
    const auto frames = static_cast<int> (state.iterations()) * blockSize;
    const auto small = secondsPerFrame (*processor, blockSize, std::max (frames, 48000));
    const auto large = secondsPerFrame (*reference, peerBlock, std::max (frames, 48000));
    state.counters["vs_512"] = small / large;
}

// Every setting moved every block (a host sweeping all its automation lanes at
// once), 192 kHz in 32-sample blocks.
void automateEverything (NimbReverbAudioProcessor& processor, int index)
{
    const float phase = static_cast<float> (index % 4000) / 4000.0f;
    const float sweep = 0.5f - 0.5f * std::cos (6.2831853f * phase);
    for (auto* parameter : processor.getParameters())
    {
        if (parameter == processor.getBypassParameter())
            continue;
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged != nullptr && ranged->getParameterID() == nimb::param::freeze)
            continue;
        parameter->setValue (sweep);
    }
}

void runAutomated192k (benchmark::State& state)
{
    runTimedBlocks192k (state, automateEverything);
}

// The engine alone under the same sweep, with no host around it: no block
// may take longer than its own duration.
nimb::dsp::BlockParameters sweptParameters (float sweep)
{
    const auto across = [sweep] (float low, float high) { return low + (high - low) * sweep; };
    nimb::dsp::BlockParameters p;
    p.space = std::min (7, static_cast<int> (sweep * 8.0f));
    p.decay = across (0.1f, 60.0f);
    p.size = across (50.0f, 200.0f);
    p.predelayMs = across (0.0f, 500.0f);
    p.bloom = across (0.0f, 100.0f);
    p.diffusion = across (0.0f, 100.0f);
    p.modRate = across (0.05f, 5.0f);
    p.modDepth = across (0.0f, 100.0f);
    p.earlyLate = across (0.0f, 100.0f);
    p.era = std::min (2, static_cast<int> (sweep * 3.0f));
    for (auto& ratio : p.bandRatio)
        ratio = across (0.25f, 4.0f);
    p.lowCut = across (20.0f, 1000.0f);
    p.highCut = across (20000.0f, 1000.0f);
    p.loTone = across (-12.0f, 12.0f);
    p.hiTone = across (12.0f, -12.0f);
    p.duckAmount = across (0.0f, 100.0f);
    p.nimbBloom = across (0.0f, 100.0f);
    p.nimbInterval = std::min (4, static_cast<int> (sweep * 5.0f));
    p.nimbDecay = across (0.0f, 100.0f);
    p.nimbTone = across (-100.0f, 100.0f);
    p.width = across (0.0f, 200.0f);
    p.mix = across (0.0f, 100.0f);
    p.outTrim = across (-24.0f, 12.0f);
    return p;
}

void runAutomatedEngine192k (benchmark::State& state)
{
    constexpr double highRate = 192000.0;
    constexpr int smallBlock = 32;
    auto engine = std::make_unique<nimb::dsp::NimbEngine>();
    engine->prepare (highRate, smallBlock);
    std::vector<float> left (smallBlock), right (smallBlock);
    juce::Random random (7);
    nimb::dsp::BlockParameters params;
    timeEachBlock (
        state, smallBlock / highRate,
        [&] (int index) {
            const float phase = static_cast<float> (index % 4000) / 4000.0f;
            params = sweptParameters (0.5f - 0.5f * std::cos (6.2831853f * phase));
            for (int i = 0; i < smallBlock; ++i)
            {
                left[(size_t) i] = random.nextFloat() - 0.5f;
                right[(size_t) i] = random.nextFloat() - 0.5f;
            }
        },
        [&] { engine->process (params, left.data(), right.data(), smallBlock); });
}

// Bytes the allocator has handed out and not taken back, whether through new or malloc.
double heapBytesInUse()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd);
}

// The heap one instance holds once prepared: everything its constructor and
// prepareToPlay allocate and keep.
void runInstanceMemory (benchmark::State& state, double sampleRate)
{
    double heldBytes = 0.0;
    for (auto _ : state)
    {
        const auto before = heapBytesInUse();
        auto processor = makeProcessor (0, sampleRate, peerBlock);
        heldBytes = heapBytesInUse() - before;
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    state.counters["heap_bytes"] = benchmark::Counter (heldBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

std::string rateName (double sampleRate)
{
    return std::to_string (static_cast<int> (sampleRate / 1000.0)) + "kHz";
}

// Peers first: the reporter needs their medians before it reaches ours.
void registerBenchmarks (nimb::bench::PeerRoster& roster, const std::vector<std::pair<juce::String, juce::AudioPluginInstance*>>& peers)
{
    const std::string peerSetting = "/" + rateName (peerRate) + "/" + std::to_string (peerBlock);
    const auto registerPeer = [&roster] (const std::string& name, const std::string& ratioCounter, auto run) {
        benchmark::RegisterBenchmark (name.c_str(), run);
        roster.ratioCounterOfPeer[name] = ratioCounter;
    };
    const auto registerComparable = [&roster] (const std::string& name, auto run) {
        benchmark::RegisterBenchmark (name.c_str(), run);
        roster.comparableToPeers.insert (name);
    };

    registerPeer ("BM_Peer/JuceReverb" + peerSetting, "vs_juce", runJuceReverb);
    for (const auto& [label, instance] : peers)
        registerPeer ("BM_Peer/" + label.toStdString() + peerSetting,
                      "vs_" + label.replace ("Dragonfly", "df").toStdString(),
                      [peer = instance] (benchmark::State& state) { runPeer (state, *peer); });

    for (int space = 0; space < nimb::param::spaceNames.size(); ++space)
        registerComparable ("BM_Processor/" + nimb::param::spaceNames[space].toStdString() + peerSetting,
                            [space] (benchmark::State& state) { runProcessor (state, space, peerRate, peerBlock); });
    registerComparable ("BM_SpaceSwitchCrossfade" + peerSetting, runSpaceSwitchCrossfade);
    registerComparable ("BM_SilenceAfterTail" + peerSetting, runSilenceAfterTail);
    for (int space = 0; space < nimb::param::spaceNames.size(); ++space)
        benchmark::RegisterBenchmark (("BM_SilentBlockBesideBusy/" + nimb::param::spaceNames[space].toStdString() + peerSetting).c_str(),
                                      [space] (benchmark::State& state) { runSilentBlockBesideBusy (state, space); });

    struct Setting
    {
        double sampleRate;
        int blockSize;
    };
    for (const auto setting : { Setting { 96000.0, peerBlock }, Setting { 192000.0, peerBlock }, Setting { peerRate, 32 } })
        for (int space = 0; space < nimb::param::spaceNames.size(); ++space)
            benchmark::RegisterBenchmark (("BM_Processor/" + nimb::param::spaceNames[space].toStdString() + "/" + rateName (setting.sampleRate) + "/"
                                           + std::to_string (setting.blockSize))
                                              .c_str(),
                                          [space, setting] (benchmark::State& state) { runProcessor (state, space, setting.sampleRate, setting.blockSize); });

    benchmark::RegisterBenchmark ("BM_WorstBlockWhileSwitching192k", runWorstBlockWhileSwitching192k)->Iterations (48000);
    benchmark::RegisterBenchmark ("BM_Automated192k/32", runAutomated192k)->Iterations (96000);
    benchmark::RegisterBenchmark ("BM_AutomatedEngine192k/32", runAutomatedEngine192k)->Iterations (96000);
    for (const int space : { 0, 2, 7 })
        for (const int blockSize : { 1, 2, 7, 16 })
            benchmark::RegisterBenchmark (("BM_SmallBlocks/" + nimb::param::spaceNames[space].toStdString() + "/" + rateName (peerRate) + "/"
                                           + std::to_string (blockSize))
                                              .c_str(),
                                          [space, blockSize] (benchmark::State& state) { runSmallBlocks (state, space, blockSize); });
    for (const double sampleRate : { peerRate, 192000.0 })
        benchmark::RegisterBenchmark (("BM_InstanceMemory/" + rateName (sampleRate)).c_str(),
                                      [sampleRate] (benchmark::State& state) { runInstanceMemory (state, sampleRate); })
            ->Iterations (1);
}

std::string flagValue (const std::vector<char*>& arguments, const std::string& flag)
{
    for (const auto* argument : arguments)
        if (const std::string text (argument); text.rfind (flag + "=", 0) == 0)
            return text.substr (flag.size() + 1);
    return {};
}

// Repeated runs and their aggregates unless the command line asks otherwise.
std::vector<char*> withDefaultFlags (int argc, char** argv)
{
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> arguments (argv, argv + argc);
    if (flagValue (arguments, "--benchmark_repetitions").empty())
        arguments.push_back (repetitions);
    if (flagValue (arguments, "--benchmark_display_aggregates_only").empty() && flagValue (arguments, "--benchmark_report_aggregates_only").empty())
        arguments.push_back (aggregatesOnly);
    return arguments;
}

std::unique_ptr<benchmark::BenchmarkReporter> makeReporter (const std::string& format, bool toTerminal, bool tabular)
{
    if (format == "json")
        return std::make_unique<benchmark::JSONReporter>();
    int options = toTerminal ? benchmark::ConsoleReporter::OO_Color : benchmark::ConsoleReporter::OO_None;
    if (tabular)
        options |= benchmark::ConsoleReporter::OO_Tabular;
    return std::make_unique<benchmark::ConsoleReporter> (static_cast<benchmark::ConsoleReporter::OutputOptions> (options));
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    auto arguments = withDefaultFlags (argc, argv);
    const auto displayFormat = flagValue (arguments, "--benchmark_format");
    const auto outFile = flagValue (arguments, "--benchmark_out");
    const auto outFormat = flagValue (arguments, "--benchmark_out_format");
    const bool tabular = flagValue (arguments, "--benchmark_counters_tabular") == "true";

    int count = static_cast<int> (arguments.size());
    benchmark::Initialize (&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments (count, arguments.data()))
        return 1;

    std::cout << describeOurSettings() << '\n';
    std::vector<nimb::peers::LoadedPeer> loaded;
    std::vector<std::pair<juce::String, juce::AudioPluginInstance*>> peers;
    for (const auto& peer : nimb::peers::dragonflyReverbs())
    {
        auto& load = loaded.emplace_back (nimb::peers::loadPeer (peer, peerRate, peerBlock));
        if (load.instance != nullptr)
            peers.emplace_back (peer.label, load.instance.get());
        std::cout << load.report << (load.instance == nullptr ? ": its benchmark is skipped" : "") << '\n';
    }
    std::cout << std::flush;

    nimb::bench::PeerRoster roster;
    registerBenchmarks (roster, peers);

    nimb::bench::PeerRatioReporter display (makeReporter (displayFormat, isatty (STDOUT_FILENO) != 0, tabular),
                                            roster,
                                            displayFormat.empty() || displayFormat == "console");
    std::unique_ptr<nimb::bench::PeerRatioReporter> file;
    if (! outFile.empty())
        file = std::make_unique<nimb::bench::PeerRatioReporter> (makeReporter (outFormat.empty() ? "json" : outFormat, false, tabular), roster, false);
    benchmark::RunSpecifiedBenchmarks (&display, file.get());
    benchmark::Shutdown();
    return 0;
}

// Cost of the processor per stereo frame, beside juce::Reverb on the same
// signal in the same run, so every figure can be read as a ratio to it.

#include "Parameters.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int signalBlocks = 64;

// A few seconds of noise bursts and silence, looped over the benchmark.
const juce::AudioBuffer<float>& drySignal()
{
    static const juce::AudioBuffer<float> signal = [] {
        juce::AudioBuffer<float> buffer (2, block * signalBlocks);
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

void reportPerFrame (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * block);
    // Seconds per stereo frame, printed with its SI prefix (e.g. "41.2ns").
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations() * block),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void copyBlock (juce::AudioBuffer<float>& buffer, int index)
{
    const auto& dry = drySignal();
    for (int channel = 0; channel < 2; ++channel)
        buffer.copyFrom (channel, 0, dry, channel, (index % signalBlocks) * block, block);
}

void BM_JuceReverb (benchmark::State& state)
{
    juce::Reverb reverb;
    reverb.setSampleRate (rate);
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.8f;
    parameters.wetLevel = 0.25f;
    parameters.dryLevel = 0.75f;
    reverb.setParameters (parameters);

    juce::AudioBuffer<float> buffer (2, block);
    int index = 0;
    for (auto _ : state)
    {
        copyBlock (buffer, index++);
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerFrame (state);
}

void BM_Processor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    NimbReverbAudioProcessor processor;
    auto* space = processor.getParameterTree().getParameter (nimb::param::space);
    space->setValueNotifyingHost (space->convertTo0to1 (static_cast<float> (state.range (0))));
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int index = 0;
    for (auto _ : state)
    {
        copyBlock (buffer, index++);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerFrame (state);
    state.SetLabel (nimb::param::spaceNames[static_cast<int> (state.range (0))].toStdString());
}
void setSpace (NimbReverbAudioProcessor& processor, int space)
{
    auto* parameter = processor.getParameterTree().getParameter (nimb::param::space);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (space)));
}

// Hall and Chamber alternate every 12 blocks (128 ms), so two tanks always crossfade.
void BM_SpaceSwitchCrossfade (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    NimbReverbAudioProcessor processor;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int index = 0;
    for (auto _ : state)
    {
        if (index % 12 == 0)
        {
            state.PauseTiming();
            setSpace (processor, (index / 12) % 2);
            state.ResumeTiming();
        }
        copyBlock (buffer, index++);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerFrame (state);
}

// Silence after the Hall tail has died away.
void BM_SilenceAfterTail (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    NimbReverbAudioProcessor processor;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    copyBlock (buffer, 0);
    processor.processBlock (buffer, midi);
    for (int i = 0; i < static_cast<int> (30.0 * rate / block); ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
    for (auto _ : state)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerFrame (state);
}

// The slowest single block at 192 kHz in 32-sample blocks while spaces switch
// and sessions reset: what a host's deadline sees, not the average.
void BM_WorstBlockWhileSwitching192k (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    constexpr double highRate = 192000.0;
    constexpr int smallBlock = 32;
    NimbReverbAudioProcessor processor;
    processor.prepareToPlay (highRate, smallBlock);
    juce::AudioBuffer<float> buffer (2, smallBlock);
    juce::MidiBuffer midi;
    juce::Random random (5);
    double worstSeconds = 0.0;
    int index = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (index % 400 == 0)
            setSpace (processor, (index / 400) % 8);
        if (index % 1000 == 999)
            processor.requestReset();
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < smallBlock; ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);
        state.ResumeTiming();

        const auto started = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        worstSeconds = std::max (worstSeconds, took.count());
        ++index;
    }
    state.counters["worst_block_us"] = worstSeconds * 1.0e6;
    state.counters["block_budget_us"] = smallBlock / highRate * 1.0e6;
}
} // namespace

BENCHMARK (BM_JuceReverb);
BENCHMARK (BM_Processor)->DenseRange (0, 7);
BENCHMARK (BM_SpaceSwitchCrossfade);
BENCHMARK (BM_SilenceAfterTail);
BENCHMARK (BM_WorstBlockWhileSwitching192k)->Iterations (48000);

BENCHMARK_MAIN();

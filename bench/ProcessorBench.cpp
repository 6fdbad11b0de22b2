// Cost of the processor per stereo frame, beside juce::Reverb on the same
// signal in the same run, so every figure can be read as a ratio to it.

#include "Parameters.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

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
} // namespace

BENCHMARK (BM_JuceReverb);
BENCHMARK (BM_Processor)->DenseRange (0, 7);

BENCHMARK_MAIN();

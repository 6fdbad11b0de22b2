// Cost of one frame of the decay-contour display (nimb::ui::LightField): draining the wet ring,
// the analysis, the light and a full paint of the display at the editor's default size (plot
// 1008 x 364) with JUCE's software renderer, at 48 and 192 kHz and at pixel scales 1 and 2.
// The ring is fed the demo phrase's wet signal through Hall, 1/60 s per frame as the audio
// thread would, outside the timing. tick_ms, paint_ms and frame_ms are the thread's CPU time
// (the machine's other work does not count against the display); Time is wall time.
//
// Heap allocations on the frame path are counted the way nimb_realtime_tests counts them on the
// audio thread (HeapAllocations.h). Frames after the warm-up only.
//
// BM_RealisedDecayFrame: the live decay measure's share of a frame, on the same signal with the
// dry levels the engine publishes beside it: the six bands filtered, binned and, where a free
// decay ends, fitted. measure_ms is the mean per frame; measure_p99_ms, measure_p999_ms and
// measure_max_ms the costlier frames.

#include "HeapAllocations.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/analysis/RealisedDecayMeasure.h"
#include "editor/display/LightField.h"
#include "render/DemoSignal.h"

#include "glass/Palette.h"

#include "ThreadCpuClock.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <time.h>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <new>

//==============================================================================
using nimb::bench::threadCpuSeconds;

namespace
{
using nimb::bench::Allocations;
using nimb::bench::countAllocations;

// The demo phrase's wet signal through Hall at `sampleRate`, as the processor hands it to the
// display: mono, one value per sample, 4 s of phrase, then 30 ms bursts of noise 0.6 and 1.8 s
// apart, whose free decays end and are fitted every few frames, and 1 s of tail, with the level of
// what fed the tail beside each sample.
struct WetSignal
{
    std::vector<float> wet, dry;
};

WetSignal recordWetSignal (double sampleRate)
{
    NimbReverbAudioProcessor processor;
    auto* decay = processor.getParameterTree().getParameter (nimb::param::decay);
    decay->setValueNotifyingHost (decay->convertTo0to1 (3.0f));

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (sampleRate, block);
    processor.prepareToPlay (sampleRate, block);

    const auto phrase = nimb::render::makeDemoSignal (sampleRate);
    juce::AudioBuffer<float> dry (2, phrase.getNumSamples() + (int) (8.0 * sampleRate));
    dry.clear();
    for (int channel = 0; channel < 2; ++channel)
        dry.copyFrom (channel, 0, phrase, channel, 0, phrase.getNumSamples());
    juce::Random random (3);
    for (int hit = 0; hit < 7; ++hit)
    {
        const auto start = phrase.getNumSamples() + (int) ((hit / 2) * 2.4 * sampleRate + (hit % 2) * 0.6 * sampleRate);
        for (int i = 0; i < (int) (0.03 * sampleRate); ++i)
            for (int channel = 0; channel < 2; ++channel)
                dry.setSample (channel, start + i, 0.5f * (random.nextFloat() - 0.5f));
    }
    const auto total = dry.getNumSamples() + (int) sampleRate;
    WetSignal signal;
    signal.wet.reserve ((size_t) total);
    signal.dry.reserve ((size_t) total);
    std::vector<float> chunk (block), dryChunk (block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    for (int position = 0; position < total; position += block)
    {
        buffer.clear();
        const auto n = juce::jlimit (0, block, dry.getNumSamples() - position);
        for (int channel = 0; channel < 2 && n > 0; ++channel)
            buffer.copyFrom (channel, 0, dry, channel, position, n);

        processor.processBlock (buffer, midi);

        for (int got; (got = processor.getLightFifo().pop (chunk.data(), dryChunk.data(), block)) > 0;)
        {
            signal.wet.insert (signal.wet.end(), chunk.begin(), chunk.begin() + got);
            signal.dry.insert (signal.dry.end(), dryChunk.begin(), dryChunk.begin() + got);
        }
    }

    return signal;
}

const WetSignal& recordedSignal (double sampleRate)
{
    static std::map<double, WetSignal> recorded;
    auto& signal = recorded[sampleRate];
    if (signal.wet.empty())
        signal = recordWetSignal (sampleRate);
    return signal;
}

const std::vector<float>& wetSignal (double sampleRate) { return recordedSignal (sampleRate).wet; }

// The display on a processor prepared at the rate, laid out at the editor's default size, with
// the signature space's light (the palette with the glow is the costlier one) and a shaped contour.
struct Frame
{
    Frame (double sampleRate, int pixelScale)
        : wet (wetSignal (sampleRate)),
          samplesPerFrame ((int) std::ceil (sampleRate / 60.0)),
          image (juce::Image::ARGB, 1100 * pixelScale, 562 * pixelScale, true, juce::SoftwareImageType()),
          scale ((float) pixelScale)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, 512);
        processor.prepareToPlay (sampleRate, 512);

        const float contour[6] { 0.5f, 0.9f, 1.8f, 2.4f, 1.2f, 0.45f };
        for (int band = 0; band < 6; ++band)
        {
            auto* p = processor.getParameterTree().getParameter (nimb::param::decayBandId (band));
            p->setValueNotifyingHost (p->convertTo0to1 (contour[band]));
        }

        field = std::make_unique<nimb::ui::LightField> (processor);
        field->setMeterReserve (92);
        field->setBounds (0, 0, 1100, 562);
        field->setBottomReserve (198);
        field->setLight (juce::Colour (0xffffd37a), juce::Colour (0xffffe4ac), juce::Colour (0xffb78cff), true);
        field->setVisible (true);
    }

    // What the audio thread hands over in 1/60 s.
    void feed()
    {
        auto& fifo = processor.getLightFifo();
        for (int done = 0; done < samplesPerFrame;)
        {
            const auto n = std::min (samplesPerFrame - done, (int) wet.size() - position);
            fifo.push (wet.data() + position, n);
            done += n;
            position = (position + n) % (int) wet.size();
        }
    }

    void tick() { field->frameTick(); }

    // The window's side of a repaint: a fresh software context over its backing image and the
    // editor's body under the display. Not the display's cost.
    std::unique_ptr<juce::Graphics> beginRepaint()
    {
        auto g = std::make_unique<juce::Graphics> (image);
        g->addTransform (juce::AffineTransform::scale (scale));
        g->setColour (plexa::glass::glassBg);
        g->fillRect (0, 0, 1100, 562);
        return g;
    }

    // The display's full paint, as the component tree asks for it.
    void paint (juce::Graphics& g) { field->paintEntireComponent (g, true); }

    NimbReverbAudioProcessor processor;
    const std::vector<float>& wet;
    int samplesPerFrame;
    int position = 0;
    juce::Image image;
    float scale;
    std::unique_ptr<nimb::ui::LightField> field;
};

// This thread's CPU time: the machine's other work does not count against the display.
void runFrame (benchmark::State& state, double sampleRate, int pixelScale)
{
    Frame frame (sampleRate, pixelScale);

    // Warm-up: the first frames build the palette, the grid cache, the light layers and the
    // glyph caches.
    for (int i = 0; i < 30; ++i)
    {
        frame.feed();
        frame.tick();
        frame.paint (*frame.beginRepaint());
    }

    double tickSeconds = 0.0, paintSeconds = 0.0;
    Allocations tickAllocations, paintAllocations;
    std::int64_t frames = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        frame.feed();
        auto g = frame.beginRepaint();
        state.ResumeTiming();

        const auto started = threadCpuSeconds();
        const auto inTick = countAllocations ([&] { frame.tick(); });
        const auto ticked = threadCpuSeconds();
        const auto inPaint = countAllocations ([&] { frame.paint (*g); });
        const auto painted = threadCpuSeconds();

        state.PauseTiming();
        g.reset();
        state.ResumeTiming();

        tickSeconds += ticked - started;
        paintSeconds += painted - ticked;
        tickAllocations.news += inTick.news;
        tickAllocations.mallocs += inTick.mallocs;
        paintAllocations.news += inPaint.news;
        paintAllocations.mallocs += inPaint.mallocs;
        ++frames;
    }

    const auto perFrame = [frames] (double total) { return frames > 0 ? total / (double) frames : 0.0; };
    state.counters["tick_ms"] = perFrame (tickSeconds) * 1.0e3;
    state.counters["paint_ms"] = perFrame (paintSeconds) * 1.0e3;
    state.counters["tick_new"] = perFrame ((double) tickAllocations.news);
    state.counters["tick_malloc"] = perFrame ((double) tickAllocations.mallocs);
    state.counters["paint_new"] = perFrame ((double) paintAllocations.news);
    state.counters["paint_malloc"] = perFrame ((double) paintAllocations.mallocs);
    state.counters["frame_ms"] = perFrame (tickSeconds + paintSeconds) * 1.0e3;
    state.counters["goal_ms"] = pixelScale == 1 ? 2.0 : 6.0;
}
// The live decay measure alone, fed 1/60 s of the looped phrase per frame, as the display's drain
// hands it over.
void runRealisedDecayFrame (benchmark::State& state, double sampleRate)
{
    const auto& signal = recordedSignal (sampleRate);
    const auto samplesPerFrame = (int) std::ceil (sampleRate / 60.0);
    const auto length = (int) signal.wet.size();
    nimb::ui::RealisedDecayMeasure measure;
    int position = 0;

    const auto frame = [&] {
        for (int done = 0; done < samplesPerFrame;)
        {
            const auto n = std::min (samplesPerFrame - done, length - position);
            measure.append (signal.wet.data() + position, signal.dry.data() + position, n);
            done += n;
            position = (position + n) % length;
        }
    };

    // Warm-up: the first frame prepares the bands for the rate.
    measure.setSampleRate (sampleRate);
    for (int i = 0; i < 30; ++i)
        frame();

    double seconds = 0.0;
    std::vector<double> perFrameSeconds;
    perFrameSeconds.reserve (1 << 22);
    Allocations allocations;
    std::int64_t frames = 0;

    for (auto _ : state)
    {
        const auto started = threadCpuSeconds();
        const auto inFrame = countAllocations (frame);
        const auto spent = threadCpuSeconds() - started;

        seconds += spent;
        if (perFrameSeconds.size() < perFrameSeconds.capacity())
            perFrameSeconds.push_back (spent);
        allocations.news += inFrame.news;
        allocations.mallocs += inFrame.mallocs;
        ++frames;
    }

    const auto perFrame = [frames] (double total) { return frames > 0 ? total / (double) frames : 0.0; };
    state.counters["measure_ms"] = perFrame (seconds) * 1.0e3;
    // The costliest frames are those where free decays end and are fitted; a single slowest
    // frame also catches the machine's page faults and interrupts, the 99.9th percentile not.
    std::sort (perFrameSeconds.begin(), perFrameSeconds.end());
    const auto percentile = [&] (double share) {
        return perFrameSeconds.empty() ? 0.0 : perFrameSeconds[(size_t) (share * (double) (perFrameSeconds.size() - 1))];
    };
    state.counters["measure_p99_ms"] = percentile (0.99) * 1.0e3;
    state.counters["measure_p999_ms"] = percentile (0.999) * 1.0e3;
    state.counters["measure_max_ms"] = percentile (1.0) * 1.0e3;
    state.counters["measure_new"] = perFrame ((double) allocations.news);
    state.counters["measure_malloc"] = perFrame ((double) allocations.mallocs);
    state.counters["goal_ms"] = 0.3;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    for (const auto rate : { 48000.0, 192000.0 })
        for (const auto scale : { 1, 2 })
            benchmark::RegisterBenchmark (("BM_LightFieldFrame/" + std::to_string ((int) (rate / 1000.0)) + "kHz/"
                                           + std::to_string (scale) + "x")
                                              .c_str(),
                                          [rate, scale] (benchmark::State& state) { runFrame (state, rate, scale); })
                ->Unit (benchmark::kMillisecond)
                ->MinTime (2.0);

    for (const auto rate : { 48000.0, 192000.0 })
        benchmark::RegisterBenchmark (("BM_RealisedDecayFrame/" + std::to_string ((int) (rate / 1000.0)) + "kHz").c_str(),
                                      [rate] (benchmark::State& state) { runRealisedDecayFrame (state, rate); })
            ->Unit (benchmark::kMillisecond)
            ->MinTime (2.0);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

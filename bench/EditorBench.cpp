// Cost of the editor window: a full paint at the default size 1100 x 740 with JUCE's software
// renderer at pixel scales 1 and 2, and one tick when nothing has changed (which must repaint
// nothing and allocate nothing). Times are the thread's CPU time (the machine's other work does
// not count against the editor); Time is wall time.

#include "HeapAllocations.h"
#include "ThreadCpuClock.h"

#include "PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>


namespace
{
double threadCpuMs() { return 1000.0 * nimb::bench::threadCpuSeconds(); }

// An editor that has finished opening and settled, on an idle processor.
struct SettledEditor
{
    NimbReverbAudioProcessor processor;
    NimbReverbAudioProcessorEditor editor { processor };
    double nowMs = 1000.0;

    SettledEditor()
    {
        for (int i = 0; i < 60; ++i)
            tick();

        paintInto (1.0f); // atmosphere and caches at this size
    }

    void tick() { editor.advanceFrame (nowMs += 1000.0 / 60.0); }

    void paintInto (float scale)
    {
        juce::Image image (juce::Image::ARGB, (int) (1100 * scale), (int) (740 * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    }
};

void BM_EditorFullPaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    SettledEditor settled;
    juce::Image image (juce::Image::ARGB, (int) (1100 * scale), (int) (740 * scale), true);
    settled.paintInto (scale); // the atmosphere and caches for this density
    double cpuMs = 0.0;

    for (auto _ : state)
    {
        const auto start = threadCpuMs();
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        settled.editor.paintEntireComponent (g, true);
        cpuMs += threadCpuMs() - start;
    }

    state.counters["paint_ms"] = cpuMs / (double) state.iterations();
    state.counters["goal_ms"] = scale > 1.5f ? 25.0 : 8.0;
}
BENCHMARK (BM_EditorFullPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void BM_EditorIdleTick (benchmark::State& state)
{
    SettledEditor settled;
    double cpuMs = 0.0;
    std::size_t allocations = 0;

    for (auto _ : state)
    {
        const auto start = threadCpuMs();
        allocations += nimb::bench::countAllocations ([&] { settled.tick(); }).total();
        cpuMs += threadCpuMs() - start;
    }

    state.counters["tick_us"] = 1000.0 * cpuMs / (double) state.iterations();
    state.counters["allocations_per_tick"] = (double) allocations / (double) state.iterations();
}
BENCHMARK (BM_EditorIdleTick)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Cost of the editor window with JUCE's software renderer, at pixel scales 1, 1.25, 1.75 and 2 (a
// host or desktop scaling of 125 % or 175 % puts component edges between device pixels):
// - a full paint at the default size 1100 x 740, and the display's repaint while its light scrolls
//   (the part of the window a peer paints on most frames);
// - one tick of an editor left alone: nothing on screen moves, so a tick must allocate nothing and
//   ask for no repaint, also with a band selected and the pointer resting on its node;
// - a corner drag (one window size per display frame, each painted) and what settles after it;
// - a click on another space (the background crossfades);
// - the memory the background atmosphere holds at each pixel scale.
// Times are the thread's CPU time (the machine's other work does not count against the editor);
// Time is wall time. Allocations are counted on the calling thread (HeapAllocations.h).

#include "HeapAllocations.h"
#include "ThreadCpuClock.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "editor/window/PluginEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace
{
double threadCpuMs() { return 1000.0 * nimb::bench::threadCpuSeconds(); }

constexpr double frameMs = 1000.0 / 60.0;
constexpr double sampleRate = 48000.0;

// Every repaint the editor or any child asks for reaches the top-level component's cached image
// before it would reach a window: counting there counts what a peer would be asked to paint.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++requests;
        pixels += (double) area.getWidth() * (double) area.getHeight();
        return true;
    }
    void releaseResources() override {}

    long requests = 0;
    double pixels = 0.0;
};

// An editor that has finished opening and settled, on a processor prepared at 48 kHz. With
// signal, every tick hands the display 1/60 s of quiet noise, as the audio thread would: like a
// reverb tail it lights the whole width of the display.
struct SettledEditor
{
    explicit SettledEditor (bool withSignal = false) : signal (withSignal)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, 512);
        processor.prepareToPlay (sampleRate, 512);
        editor.setVisible (true);

        for (int i = 0; i < 60; ++i)
            tick();

        paintInto (1.0f); // atmosphere and caches at this size
    }

    void tick()
    {
        if (signal)
            feed();

        editor.advanceFrame (nowMs += frameMs);
    }

    void feed()
    {
        float chunk[800];
        for (auto& sample : chunk)
            sample = 0.05f * (2.0f * noise.nextFloat() - 1.0f);
        processor.getLightFifo().push (chunk, 800);
    }

    void paintInto (float scale)
    {
        juce::Image image (juce::Image::ARGB, canvasSide (editor.getWidth(), scale), canvasSide (editor.getHeight(), scale), true);
        paintInto (image, scale);
    }

    void paintInto (juce::Image& image, float scale, juce::Rectangle<int> clip = {})
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));

        if (! clip.isEmpty())
            g.reduceClipRegion (clip);

        editor.paintEntireComponent (g, true);
    }

    void clickNode (int band)
    {
        auto& display = editor.getDisplay();
        const auto at = display.getContour().nodeCentre (band);
        const auto time = juce::Time::getCurrentTime();
        const juce::MouseEvent down { juce::Desktop::getInstance().getMainMouseSource(), at,
                                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &display, &display,
                                      time, at, time, 1, false };
        display.mouseDown (down);
        display.mouseUp (down.withNewPosition (at));
    }

    void restPointerOn (int band)
    {
        auto& display = editor.getDisplay();
        const auto at = display.getContour().nodeCentre (band);
        const auto time = juce::Time::getCurrentTime();
        display.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &display, &display, time, at,
                             time, 0, false });
    }

    // The bytes the background holds in its images.
    double atmosphereBytes() const
    {
        const auto& layer = editor.getAtmosphere();
        double bytes = 0.0;

        for (const auto* image : { &layer.fromImage(), &layer.toImage() })
            if (image->isValid())
                bytes += 4.0 * image->getWidth() * image->getHeight();

        return bytes;
    }

    static int canvasSide (int logical, float scale) { return juce::jmax (1, (int) std::ceil ((float) logical * scale)); }

    NimbReverbAudioProcessor processor;
    NimbReverbAudioProcessorEditor editor { processor };
    double nowMs = 1000.0;
    bool signal = false;
    juce::Random noise { 1 };
};

float scaleOf (const benchmark::State& state) { return (float) state.range (0) / 100.0f; }

void BM_EditorFullPaint (benchmark::State& state)
{
    const auto scale = scaleOf (state);
    SettledEditor settled;
    juce::Image image (juce::Image::ARGB, SettledEditor::canvasSide (1100, scale), SettledEditor::canvasSide (740, scale), true);
    settled.paintInto (image, scale); // the atmosphere and caches for this density
    double cpuMs = 0.0, bytes = 0.0;

    for (auto _ : state)
    {
        const auto start = threadCpuMs();
        bytes += (double) nimb::bench::countAllocations ([&] { settled.paintInto (image, scale); }).bytes;
        cpuMs += threadCpuMs() - start;
    }

    state.counters["paint_ms"] = cpuMs / (double) state.iterations();
    state.counters["paint_alloc_kB"] = bytes / (double) state.iterations() / 1.0e3;
    state.counters["goal_ms"] = scale > 1.5f ? 25.0 : 8.0;
}
BENCHMARK (BM_EditorFullPaint)->Arg (100)->Arg (125)->Arg (175)->Arg (200)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// What a peer paints on most frames while audio plays: the display's part of the window, its
// light scrolling.
void BM_EditorDisplayFrame (benchmark::State& state)
{
    const auto scale = scaleOf (state);
    SettledEditor settled (true);
    juce::Image image (juce::Image::ARGB, SettledEditor::canvasSide (1100, scale), SettledEditor::canvasSide (740, scale), true);
    const auto displayArea = settled.editor.getDisplay().getBounds();
    settled.paintInto (image, scale);
    double cpuMs = 0.0;

    for (auto _ : state)
    {
        settled.tick();
        const auto start = threadCpuMs();
        settled.paintInto (image, scale, displayArea);
        cpuMs += threadCpuMs() - start;
    }

    state.counters["paint_ms"] = cpuMs / (double) state.iterations();
}
BENCHMARK (BM_EditorDisplayFrame)->Arg (100)->Arg (125)->Arg (175)->Arg (200)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// 0: nothing touched; 1: a band selected by a click on its node; 2: and the pointer resting on it.
void BM_EditorIdleTick (benchmark::State& state)
{
    SettledEditor settled;
    const auto mode = state.range (0);

    if (mode >= 1)
        settled.clickNode (2);
    if (mode >= 2)
        settled.restPointerOn (2);

    for (int i = 0; i < 30; ++i) // whatever the click itself moved settles
        settled.tick();

    auto* counter = new RepaintCounter(); // owned by the editor
    settled.editor.setCachedComponentImage (counter);
    counter->requests = 0; // attaching it repaints once
    counter->pixels = 0.0;
    double cpuMs = 0.0;
    std::size_t allocations = 0;

    for (auto _ : state)
    {
        const auto start = threadCpuMs();
        allocations += nimb::bench::countAllocations ([&] { settled.tick(); }).total();
        cpuMs += threadCpuMs() - start;
    }

    const auto ticks = (double) state.iterations();
    state.counters["tick_us"] = 1000.0 * cpuMs / ticks;
    state.counters["allocations_per_tick"] = (double) allocations / ticks;
    state.counters["repaints_per_tick"] = (double) counter->requests / ticks;
    state.counters["repainted_kpx_per_tick"] = counter->pixels / 1000.0 / ticks;
    settled.editor.setCachedComponentImage (nullptr);
}
BENCHMARK (BM_EditorIdleTick)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

// A corner drag: the window grows (or shrinks back) by 8 px a display frame for 24 frames, each
// frame laid out, ticked and painted whole as the peer would; then the pointer rests for 300 ms
// and the window is painted once more.
void BM_EditorResizeDrag (benchmark::State& state)
{
    const auto scale = scaleOf (state);
    SettledEditor settled;
    constexpr int steps = 24, stepPx = 8;
    juce::Image image (juce::Image::ARGB, SettledEditor::canvasSide (1100 + steps * stepPx, scale),
                       SettledEditor::canvasSide (1100 + steps * stepPx, scale), true);
    settled.paintInto (image, scale);
    double stepMs = 0.0, settleMs = 0.0, stepBytes = 0.0, settleBytes = 0.0;
    bool growing = true;

    for (auto _ : state)
    {
        for (int i = 1; i <= steps; ++i)
        {
            const auto width = 1100 + (growing ? i : steps - i) * stepPx;
            const auto start = threadCpuMs();
            const auto allocated = nimb::bench::countAllocations ([&] {
                settled.editor.setSize (width, juce::roundToInt (width * 740.0 / 1100.0));
                settled.tick();
                settled.paintInto (image, scale);
            });
            stepMs += threadCpuMs() - start;
            stepBytes += (double) allocated.bytes;
        }

        const auto start = threadCpuMs();
        const auto allocated = nimb::bench::countAllocations ([&] {
            for (int t = 0; t < 18; ++t)
                settled.tick();
            settled.paintInto (image, scale);
        });
        settleMs += threadCpuMs() - start;
        settleBytes += (double) allocated.bytes;
        growing = ! growing;
    }

    const auto drags = (double) state.iterations();
    state.counters["step_ms"] = stepMs / drags / steps;
    state.counters["step_alloc_MB"] = stepBytes / drags / steps / 1.0e6;
    state.counters["settle_ms"] = settleMs / drags;
    state.counters["settle_alloc_MB"] = settleBytes / drags / 1.0e6;
}
BENCHMARK (BM_EditorResizeDrag)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond)->MinTime (3.0);

// A click on another space: the tick that picks it up and the paint after it; the crossfade then
// runs to its end outside the measurement.
void BM_EditorSpaceClick (benchmark::State& state)
{
    const auto scale = scaleOf (state);
    SettledEditor settled;
    juce::Image image (juce::Image::ARGB, SettledEditor::canvasSide (1100, scale), SettledEditor::canvasSide (740, scale), true);
    settled.paintInto (image, scale);
    auto* space = settled.processor.getParameterTree().getParameter (nimb::param::space);
    double clickMs = 0.0, clickBytes = 0.0;
    int clicks = 0;

    for (auto _ : state)
    {
        space->setValueNotifyingHost (space->convertTo0to1 ((float) (++clicks % 2 == 1 ? 3 : 0)));
        const auto start = threadCpuMs();
        const auto allocated = nimb::bench::countAllocations ([&] {
            settled.tick();
            settled.paintInto (image, scale);
        });
        clickMs += threadCpuMs() - start;
        clickBytes += (double) allocated.bytes;

        state.PauseTiming();
        for (int t = 0; t < 20; ++t)
            settled.tick();
        settled.paintInto (image, scale);
        state.ResumeTiming();
    }

    state.counters["click_ms"] = clickMs / (double) state.iterations();
    state.counters["click_alloc_MB"] = clickBytes / (double) state.iterations() / 1.0e6;
}
BENCHMARK (BM_EditorSpaceClick)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// The background's images, at rest and in the middle of a crossfade, at the default and the
// largest size and pixel scales 1, 2 and 3.
void BM_EditorAtmosphereMemory (benchmark::State& state)
{
    const auto scale = scaleOf (state);
    const auto width = (int) state.range (1), height = juce::roundToInt (width * 740.0 / 1100.0);
    double restingMb = 0.0, crossfadingMb = 0.0;

    for (auto _ : state)
    {
        SettledEditor settled;
        settled.editor.setSize (width, height);
        settled.paintInto (scale);
        for (int t = 0; t < 30; ++t)
            settled.tick();
        settled.paintInto (scale);
        restingMb = settled.atmosphereBytes() / 1.0e6;

        auto* space = settled.processor.getParameterTree().getParameter (nimb::param::space);
        space->setValueNotifyingHost (space->convertTo0to1 (3.0f));
        settled.tick();
        settled.paintInto (scale);
        crossfadingMb = settled.atmosphereBytes() / 1.0e6;
    }

    state.counters["resting_MB"] = restingMb;
    state.counters["crossfading_MB"] = crossfadingMb;
}
BENCHMARK (BM_EditorAtmosphereMemory)->ArgsProduct ({ { 100, 200, 300 }, { 1100, 1650 } })->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

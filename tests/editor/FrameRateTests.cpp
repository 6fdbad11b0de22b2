// The editor's animations keep time, not frames: the same audio ticked at 30 (the watchdog's
// rate), 60 and 144 frames a second scrolls, smooths, holds and sinks alike.

#include "LightFieldTestKit.h"

#include "editor/analysis/LightFieldAnalysis.h"
#include "editor/window/MeterBallistics.h"
#include "editor/window/PluginEditor.h"
#include "engine/publishing/LightFifo.h"

#include <gtest/gtest.h>

namespace
{
using namespace nimb::lightfieldtest;

constexpr double frameRates[] { 30.0, 60.0, 144.0 };
constexpr double sampleRate = 48000.0; // what an unprepared processor publishes

// Ticks something at `fps` on a clock in milliseconds. Phases last whole sixths of a second, so
// that every rate ends a phase on a frame.
struct FrameClock
{
    double fps;
    double nowMs = 0.0;

    template <typename Tick>
    void runUntil (double untilMs, Tick&& tick)
    {
        const auto frameMs = 1000.0 / fps;

        while (nowMs + 0.5 * frameMs < untilMs)
        {
            nowMs += frameMs;
            tick (frameMs);
        }
    }
};

// Pushes the samples a host would have produced by `nowMs`: a 1 kHz tone, or silence.
struct WetSignal
{
    nimb::dsp::LightFifo& fifo;
    long long written = 0;

    void catchUp (double nowMs, float amplitude)
    {
        const auto due = (long long) std::llround (nowMs * sampleRate / 1000.0);
        const auto block = sine (1000.0, sampleRate, amplitude, (int) (due - written), written);
        fifo.push (block.data(), (int) block.size());
        written = due;
    }
};

struct LightOutcome
{
    juce::int64 rowsAfterTone = 0;
    float levelAfterTone = 0.0f, levelAfterSilence = 0.0f, levelAfterPause = 0.0f;
    double msUntilStill = 0.0;
    juce::int64 rowsUntilStill = 0;
};

LightOutcome runLight (double fps)
{
    Display display;
    auto& field = *display.field;
    FrameClock clock { fps };
    WetSignal wet { display.processor.getLightFifo() };
    const auto bin = (size_t) nimb::ui::LightFieldAnalysis::binNearestTo (1000.0);
    const auto level = [&] { return field.getTailLight().getAnalysis ().displayedLevels()[bin]; };
    LightOutcome outcome;

    // One second of tone, then a third of a second of silent samples (the level falls), then a
    // third without any samples (the host stopped: the light fades), then nothing until it stands.
    clock.runUntil (1000.0, [&] (double ms) { wet.catchUp (clock.nowMs, 0.01f); field.frameTick (ms); });
    outcome.rowsAfterTone = field.getTailLight().getRowsScrolled ();
    outcome.levelAfterTone = level();

    clock.runUntil (1000.0 + 1000.0 / 3.0, [&] (double ms) { wet.catchUp (clock.nowMs, 0.0f); field.frameTick (ms); });
    outcome.levelAfterSilence = level();

    clock.runUntil (1000.0 + 2000.0 / 3.0, [&] (double ms) { field.frameTick (ms); });
    outcome.levelAfterPause = level();

    clock.runUntil (20000.0, [&] (double ms) {
        if (! field.getTailLight().isStill ())
        {
            field.frameTick (ms);
            outcome.msUntilStill = clock.nowMs - 1000.0;
        }
    });
    outcome.rowsUntilStill = field.getTailLight().getRowsScrolled ();
    EXPECT_TRUE (field.getTailLight().isStill ()) << fps << " frames a second";
    return outcome;
}

TEST (FrameRate, TheLightScrollsSmoothsAndStandsStillInTime)
{
    const auto reference = runLight (60.0);

    // At the tuned rate: a row per frame, the light still 200 frames after it went quiet.
    EXPECT_EQ (reference.rowsAfterTone, 60);
    EXPECT_GT (reference.levelAfterTone, 0.3f);
    EXPECT_GT (reference.levelAfterSilence, 0.01f);
    EXPECT_GT (reference.msUntilStill, nimb::ui::LightField::stillAfterQuietMs);

    for (const auto fps : frameRates)
    {
        const auto outcome = runLight (fps);
        const auto slowestFrameMs = 1000.0 / frameRates[0];

        EXPECT_NEAR ((double) outcome.rowsAfterTone, 60.0, 1.0) << fps << " frames a second";
        EXPECT_NEAR (outcome.levelAfterTone, reference.levelAfterTone, 0.02f) << fps;
        // Silent samples reach the transform at each rate's own moments, so the falling level
        // differs a little; counted in frames it would differ by a factor of several.
        EXPECT_NEAR (outcome.levelAfterSilence, reference.levelAfterSilence, 0.3f * reference.levelAfterSilence) << fps;
        // Without samples the fall is a pure function of time: 0.94 per 60th of a second.
        EXPECT_NEAR (outcome.levelAfterPause / outcome.levelAfterSilence, std::pow (0.94, 20.0), 1.0e-4) << fps;
        EXPECT_NEAR (outcome.msUntilStill, reference.msUntilStill, 2.0 * slowestFrameMs) << fps;
        EXPECT_NEAR ((double) outcome.rowsUntilStill, (double) reference.rowsUntilStill, 5.0) << fps;
    }
}

TEST (FrameRate, MetersRiseHoldAndSinkInTime)
{
    // Half a second at -6 dB peak and -12 dB RMS, then -60 and -70: the hold stays 0.4 s after
    // the last frame at the peak, then sinks at 42 dB a second.
    struct Checkpoint { double atMs, holdDb; };
    const Checkpoint checkpoints[] {
        { 500.0 + 1000.0 / 6.0, -6.0 },
        { 500.0 + 2000.0 / 6.0, -6.0 },
        { 500.0 + 3000.0 / 6.0, -6.0 - 42.0 * 0.1 },
        { 500.0 + 5000.0 / 6.0, -6.0 - 42.0 * (5.0 / 6.0 - 0.4) },
        { 1500.0, -6.0 - 42.0 * 0.6 },
    };

    std::vector<std::vector<float>> smoothRms;

    for (const auto fps : frameRates)
    {
        plexa::glass::FlatMeter meter ("IN");
        FrameClock clock { fps };
        clock.runUntil (500.0, [&] (double ms) { nimb::ui::advanceMeter (meter, -6.0f, -12.0f, ms); });
        EXPECT_NEAR (meter.holdDb, -6.0f, 0.01f) << fps;

        smoothRms.emplace_back();

        for (const auto& checkpoint : checkpoints)
        {
            clock.runUntil (checkpoint.atMs, [&] (double ms) { nimb::ui::advanceMeter (meter, -60.0f, -70.0f, ms); });
            EXPECT_NEAR (meter.holdDb, checkpoint.holdDb, 0.05) << fps << " frames a second, at " << checkpoint.atMs << " ms";
            smoothRms.back().push_back (meter.smoothRmsDb);
        }
    }

    // The smoothed levels follow the same curve at every rate.
    for (size_t rate = 1; rate < smoothRms.size(); ++rate)
        for (size_t i = 0; i < smoothRms[rate].size(); ++i)
            EXPECT_NEAR (smoothRms[rate][i], smoothRms[0][i], 0.05f) << frameRates[rate] << " frames a second, checkpoint " << i;
}

TEST (FrameRate, TheEditorHandsItsFrameTimeToTheLight)
{
    for (const auto fps : { 30.0, 144.0 })
    {
        NimbReverbAudioProcessor processor;
        NimbReverbAudioProcessorEditor editor (processor);
        FrameClock clock { fps, 1000.0 };
        WetSignal wet { processor.getLightFifo() };
        wet.written = (long long) std::llround (clock.nowMs * sampleRate / 1000.0);
        editor.advanceFrame (clock.nowMs); // the first tick has no previous one to measure from

        const auto rowsBefore = editor.getDisplay().getTailLight().getRowsScrolled ();
        clock.runUntil (2000.0, [&] (double) {
            wet.catchUp (clock.nowMs, 0.01f);
            editor.advanceFrame (clock.nowMs);
        });

        EXPECT_NEAR ((double) (editor.getDisplay().getTailLight().getRowsScrolled () - rowsBefore), 60.0, 1.0) << fps << " frames a second";
    }
}
} // namespace

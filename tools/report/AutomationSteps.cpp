/*
 * Measures how sharply the engine's output steps while settings change, for space switches, size
 * jumps, preset-like recalls and A/B switches. Each scenario first runs its settings held still to
 * get a steady reference, then runs them changing. measureMotion does every run on a fresh engine
 * fed the same seeded noise, so held and changing runs are comparable. figureOf pairs each
 * reference with its changing run.
 */
#include "AutomationSteps.h"

#include "EngineRender.h"
#include "PresetLikeSettings.h"
#include "ReportCases.h"

#include "engine/NimbEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace nimb::report
{
namespace
{
constexpr double kSteadySeconds = 6.0;
constexpr double kChangingSeconds = 16.0;

// The largest step and the quietest level over a set of steady runs.
struct SteadyReference
{
    double largestStep = 0.0;
    // Starts far above any real level, so the first add always replaces it.
    double quietestRms = 1e30;

    void add (const Motion& motion)
    {
        largestStep = std::max (largestStep, static_cast<double> (motion.largestStep));
        quietestRms = std::min (quietestRms, motion.rms);
    }
};

// The steady figures come from the reference, which may cover several held runs, and the change
// figures come from the one changing run.
StepFigure figureOf (std::string scenario, const SteadyReference& steady, const Motion& changing)
{
    StepFigure figure;
    figure.scenario = std::move (scenario);
    figure.steadyStep = steady.largestStep;
    figure.steadyRms = steady.quietestRms;
    figure.changeStep = changing.largestStep;
    figure.changeRms = changing.rms;
    return figure;
}

// Rounds a duration to the nearest whole number of engine blocks.
int blocksIn (double seconds, double sampleRate)
{
    return static_cast<int> (std::lround (seconds * sampleRate / kBlockSize));
}
} // namespace

dsp::BlockParameters smoothWetPath()
{
    auto params = lateOnlyParameters (0);
    params.highCut = 1000.0f;
    params.hiTone = -12.0f;
    return params;
}

Motion measureMotion (double sampleRate, dsp::BlockParameters params, double seconds,
                      const std::function<void (dsp::BlockParameters&, int)>& change,
                      const std::function<void (dsp::NimbEngine&, int)>& act)
{
    auto engine = std::make_unique<dsp::NimbEngine>();
    engine->prepare (sampleRate, kBlockSize);
    // A fixed seed gives every run the same noise sequence.
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    std::vector<float> left (kBlockSize), right (kBlockSize);
    // The last three outputs per channel, newest first, all zero before the first sample.
    std::array<float, 3> historyL {}, historyR {};
    Motion motion;
    long counted = 0;

    // The third difference, y - 3h0 + 3h1 - h2, shifts y into the history, so it must run exactly
    // once per sample, in order.
    const auto stepOf = [] (float y, std::array<float, 3>& h) {
        const float step = std::abs (y - 3.0f * h[0] + 3.0f * h[1] - h[2]);
        h = { y, h[0], h[1] };
        return step;
    };

    const int blocks = blocksIn (seconds, sampleRate);
    const int settleBlocks = blocksIn (2.0, sampleRate);
    for (int b = 0; b < blocks; ++b)
    {
        change (params, b);
        if (act)
            act (*engine, b);
        for (int i = 0; i < kBlockSize; ++i)
        {
            left[(std::size_t) i] = noise (random);
            right[(std::size_t) i] = noise (random);
        }
        engine->process (params, left.data(), right.data(), kBlockSize);
        for (int i = 0; i < kBlockSize; ++i)
        {
            const float l = left[(std::size_t) i], r = right[(std::size_t) i];
            // The step is taken during the settling blocks too, so the history is continuous when
            // counting starts; only later blocks count.
            const float step = std::max (stepOf (l, historyL), stepOf (r, historyR));
            if (b >= settleBlocks)
            {
                motion.largestStep = std::max (motion.largestStep, step);
                motion.rms += 0.5 * (static_cast<double> (l) * l + static_cast<double> (r) * r);
                ++counted;
            }
        }
    }
    // The floor of 1 keeps a run shorter than the settling time from dividing by zero; its level
    // is then 0.
    motion.rms = std::sqrt (motion.rms / static_cast<double> (std::max (1L, counted)));
    return motion;
}

AutomationSteps measureAutomationSteps (double sampleRate)
{
    AutomationSteps steps;
    steps.sampleRate = sampleRate;
    const auto hold = [] (dsp::BlockParameters&, int) {};

    // Every space held at both ends of the size range.
    std::array<SteadyReference, 8> steadyOfSpace;
    SteadyReference steadyOfAll;
    // Each space gets its own reference for the size jumps, and the pooled reference serves the
    // space switches.
    for (const auto& space : kSpaces)
        for (const float size : { 50.0f, 200.0f })
        {
            auto params = smoothWetPath();
            params.space = space.index;
            params.size = size;
            const auto motion = measureMotion (sampleRate, params, kSteadySeconds, hold);
            steadyOfSpace[(std::size_t) space.index].add (motion);
            steadyOfAll.add (motion);
        }

    // Two interleaved cycles through all eight spaces leave tails time to
    // build and now and then put a switch inside an earlier crossfade; the
    // size flips between its extremes on a third cycle.
    const int switchEvery[] = { blocksIn (0.33, sampleRate), blocksIn (0.52, sampleRate) };
    const int flipEvery = blocksIn (0.47, sampleRate);
    // Block 0 matches both moduli, so the first switch comes at once; the new space is the sum of
    // the cycles completed by both timers, wrapped to 8.
    const auto switching = measureMotion (sampleRate, smoothWetPath(), kChangingSeconds, [&] (auto& p, int b) {
        if (b % switchEvery[0] == 0 || b % switchEvery[1] == 0)
            p.space = (b / switchEvery[0] + b / switchEvery[1]) % 8;
        if (b % flipEvery == 0)
            p.size = p.size < 100.0f ? 200.0f : 50.0f;
    });
    steps.spaceSwitches = figureOf ("space switches (all eight, with size flips)", steadyOfAll, switching);

    // A new size every block, scattered over the whole range.
    for (const auto& space : kSpaces)
    {
        auto params = smoothWetPath();
        params.space = space.index;
        const auto resizing = measureMotion (sampleRate, params, kChangingSeconds / 2, [] (auto& p, int b) {
            // (b * 37) % 151 stays within 0 to 150, so the size stays within 50 to 200; blocks 1,
            // 2 and 5 give 87, 124 and 84.
            p.size = 50.0f + static_cast<float> ((b * 37) % 151);
        });
        steps.sizeJumps[(std::size_t) space.index] = figureOf (std::string ("size jumps, ") + space.name,
                                                               steadyOfSpace[(std::size_t) space.index], resizing);
    }

    // Preset-like recalls: each held on its own, then jumps between them at
    // uneven intervals, stepping through the list with a stride so that many
    // different pairs meet.
    const auto recalls = presetLikeSettings (smoothWetPath());
    SteadyReference steadyOfRecalls;
    for (const auto& recall : recalls)
        steadyOfRecalls.add (measureMotion (sampleRate, recall, kSteadySeconds, hold));

    const int jumpEvery[] = { blocksIn (0.5, sampleRate), blocksIn (0.21, sampleRate) };
    int recall = 0;
    const auto recalling = measureMotion (sampleRate, recalls.front(), kChangingSeconds, [&] (auto& p, int b) {
        if (b % jumpEvery[0] == 0 || b % jumpEvery[1] == 0)
        {
            // Steps by three through the list; with ten recalls the order is 3, 6, 9, 2, and so
            // on.
            recall = (recall + 3) % static_cast<int> (recalls.size());
            p = recalls[(std::size_t) recall];
        }
    });
    steps.presetJumps = figureOf ("preset-like recalls (many parameters at once)", steadyOfRecalls, recalling);

    // A/B switches: the other slot's settings arrive and the tail is cleared.
    const int switchSlotEvery = blocksIn (0.41, sampleRate);
    bool usingB = false;
    const auto comparing = measureMotion (
        sampleRate, recalls.front(), kChangingSeconds,
        [&] (auto& p, int b) {
            if (b % switchSlotEvery == 0)
            {
                usingB = ! usingB;
                // Slot A is the first recall and slot B the one in the middle of the list.
                p = recalls[usingB ? recalls.size() / 2 : 0];
            }
        },
        [&] (dsp::NimbEngine& engine, int b) {
            // This runs after the change callback, so the tail is cleared in the same block the
            // new settings arrive.
            if (b % switchSlotEvery == 0)
                engine.fadeOutAndReset();
        });
    steps.compareSwitches = figureOf ("A/B switches (other settings, tail cleared)", steadyOfRecalls, comparing);
    return steps;
}

} // namespace nimb::report

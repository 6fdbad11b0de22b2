/*
 * Finds which single parameter makes the output step by measuring each entry of a fixed flip table
 * two ways. First, each of its two values is held on its own for 6 s; the steady figures keep the
 * larger step and the smaller RMS of those two holds. Second, the parameter is flipped between the
 * two values every 0.8 s during a 10 s render, which gives the change figures. Entries marked
 * nimbOnly are measured only for kNimbSpace. Each space yields one row per remaining entry, in
 * table order.
 */
#include "ParameterSteps.h"

#include "EngineRender.h"
#include "ReportCases.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace nimb::report
{
namespace
{
struct Flip
{
    const char* name;
    std::function<void (dsp::BlockParameters&, bool)> set; // false: first value, true: second
    bool nimbOnly = false;
};

const std::vector<Flip>& flips()
{
    // The table is built once, on the first call. The band-ratio entry takes its ratios from
    // kContours 1 (dark) and 2 (bright).
    static const std::vector<Flip> table {
        { "DECAY 0.7 / 2.8 s", [] (auto& p, bool b) { p.decay = b ? 2.8f : 0.7f; } },
        { "band ratios dark / bright", [] (auto& p, bool b) { p.bandRatio = kContours[b ? 2 : 1].bandRatios; } },
        { "SIZE 60 / 200 %", [] (auto& p, bool b) { p.size = b ? 200.0f : 60.0f; } },
        { "BLOOM 10 / 80 %", [] (auto& p, bool b) { p.bloom = b ? 80.0f : 10.0f; } },
        { "DIFFUSION 50 / 90 %", [] (auto& p, bool b) { p.diffusion = b ? 90.0f : 50.0f; } },
        { "MOD RATE 0.3 / 1.2 Hz", [] (auto& p, bool b) { p.modRate = b ? 1.2f : 0.3f; } },
        { "MOD DEPTH 20 / 50 %", [] (auto& p, bool b) { p.modDepth = b ? 50.0f : 20.0f; } },
        { "ERA modern / classic", [] (auto& p, bool b) { p.era = b ? 1 : 0; } },
        { "ERA modern / vintage", [] (auto& p, bool b) { p.era = b ? 2 : 0; } },
        { "EARLY/LATE 30 / 100 %", [] (auto& p, bool b) { p.earlyLate = b ? 100.0f : 30.0f; } },
        { "PREDELAY 0 / 40 ms", [] (auto& p, bool b) { p.predelayMs = b ? 40.0f : 0.0f; } },
        { "LOW CUT 20 / 120 Hz", [] (auto& p, bool b) { p.lowCut = b ? 120.0f : 20.0f; } },
        { "HIGH CUT 1 / 2.5 kHz", [] (auto& p, bool b) { p.highCut = b ? 2500.0f : 1000.0f; } },
        { "LO TONE -2 / +2 dB", [] (auto& p, bool b) { p.loTone = b ? 2.0f : -2.0f; } },
        { "HI TONE -12 / -6 dB", [] (auto& p, bool b) { p.hiTone = b ? -6.0f : -12.0f; } },
        { "DUCK 0 / 100 %", [] (auto& p, bool b) { p.duckAmount = b ? 100.0f : 0.0f; } },
        { "MIX 70 / 100 %", [] (auto& p, bool b) { p.mix = b ? 100.0f : 70.0f; } },
        { "WIDTH 70 / 100 %", [] (auto& p, bool b) { p.width = b ? 100.0f : 70.0f; } },
        { "OUTPUT -2 / +1.5 dB", [] (auto& p, bool b) { p.outTrim = b ? 1.5f : -2.0f; } },
        { "NIMB BLOOM 25 / 60 %", [] (auto& p, bool b) { p.nimbBloom = b ? 60.0f : 25.0f; }, true },
        { "NIMB DECAY 40 / 55 %", [] (auto& p, bool b) { p.nimbDecay = b ? 55.0f : 40.0f; }, true },
        { "NIMB TONE 0 / 20", [] (auto& p, bool b) { p.nimbTone = b ? 20.0f : 0.0f; }, true },
        { "NIMB INTERVAL octave / fifth", [] (auto& p, bool b) { p.nimbInterval = b ? 1 : 0; }, true },
    };
    return table;
}
} // namespace

ParameterSteps measureParameterSteps (int space, double sampleRate)
{
    ParameterSteps steps;
    steps.space = space;
    steps.sampleRate = sampleRate;
    auto base = smoothWetPath();
    base.space = space;
    // Leaves the parameters untouched on every block, so the held runs never change a setting.
    const auto hold = [] (dsp::BlockParameters&, int) {};
    // The number of blocks in 0.8 s, rounded. For example, with a block size of 64 at 48 kHz this
    // would be 600 blocks.
    const int flipEvery = static_cast<int> (std::lround (0.8 * sampleRate / kBlockSize));

    for (const auto& flip : flips())
    {
        if (flip.nimbOnly && space != kNimbSpace)
            continue;

        StepFigure figure;
        figure.scenario = flip.name;
        // Starts huge so that the first hold's RMS always wins the std::min.
        figure.steadyRms = 1e30;
        for (const bool second : { false, true })
        {
            auto held = base;
            flip.set (held, second);
            const auto motion = measureMotion (sampleRate, held, 6.0, hold);
            figure.steadyStep = std::max (figure.steadyStep, static_cast<double> (motion.largestStep));
            figure.steadyRms = std::min (figure.steadyRms, motion.rms);
        }
        // Block b uses the second value when b / flipEvery is odd. Blocks 0 to flipEvery-1 take
        // the first value, the next flipEvery take the second, and so on, giving 12 switches in 10
        // s.
        const auto changing = measureMotion (sampleRate, base, 10.0, [&] (auto& p, int b) { flip.set (p, (b / flipEvery) % 2 == 1); });
        figure.changeStep = changing.largestStep;
        figure.changeRms = changing.rms;
        steps.rows.push_back (figure);
    }
    return steps;
}

} // namespace nimb::report

// The decay every factory preset promises, at the solver nodes: its sound
// settings, the late field alone, measured as the node grid measures any
// contour (impulses into both inputs in turn, both outputs, the analyser's
// node measure). A preset that misses a node by more than 5 % keeps the
// figure recorded for it here, with its cause; any other preset must stay
// within 5 %, and none may grow worse than recorded.

#include "FactoryPresets.h"
#include "analysis/DecayAnalysis.h"
#include "engine/spaces/SpaceIndex.h"
#include "report/EngineRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

using namespace nimb;

namespace
{
// What the preset sets of the tail, fully wet, without predelay, send
// filters, tone, ducking or width: the late field its contour is asked of.
dsp::BlockParameters tailOf (const presets::FactoryPreset& preset)
{
    dsp::BlockParameters params;
    params.space = preset.space;
    params.decay = preset.decay;
    params.size = preset.size;
    params.bloom = preset.bloom;
    params.diffusion = preset.diffusion;
    params.modRate = preset.modRate;
    params.modDepth = preset.modDepth;
    params.era = preset.era;
    params.bandRatio = preset.bands;
    params.nimbBloom = preset.nimbBloom;
    params.nimbInterval = preset.nimbInterval;
    params.nimbDecay = preset.nimbDecay;
    params.nimbTone = preset.nimbTone;
    params.mix = 100.0f;
    params.earlyLate = 100.0f;
    params.predelayMs = 0.0f;
    return params;
}

double worstNodeErrorPercent (const dsp::BlockParameters& params, double rate, std::string& table)
{
    analysis::BandTimes requested {};
    for (int node = 0; node < 6; ++node)
        requested[(std::size_t) node] = params.decay * params.bandRatio[(std::size_t) node];
    const double longest = *std::max_element (requested.begin(), requested.end());
    const auto nodes = analysis::analyseNodeDecays (report::renderImpulseResponses (params, rate, longest * 0.9 + 0.4, 4), rate);
    table = analysis::formatNodeTable (nodes, requested);
    return analysis::worstNodeErrorPercent (nodes, requested).value_or (1000.0);
}
} // namespace

TEST (FactoryPresetNodes, EveryPresetsContourIsMetOrKeepsItsRecordedMiss)
{
    // The 63 Hz band of a small geometry at a short decay holds a handful
    // of modes that beat alike in every response: its backward integral
    // falls in steps, and each 10 dB of it falls at another rate (Big Room
    // Toms, 1.4 s asked at 63 Hz: 1.56, 1.38, 1.57 and 1.27 s from -5 to
    // -45 dB), so a T30 through them misses by more than the promise on
    // either side. The plate's low band rings the same way, and the 245 Hz
    // band of the shortest chamber nearly so. Recorded as measured, with the
    // ensemble's impulses spread over the modulation's phases (the plate's
    // 63 Hz band at 1.5 to 2.2 s reads about 7 % long in every ensemble; one
    // whose impulses all met the sines in one phase read Ballad Plate 3.7 %).
    const std::map<std::string, double> recordedMiss {
        { "Lead Vocal Plate", 7.4 }, { "Ballad Plate", 7.1 },  { "Drum Room 1.0", 5.2 }, { "Snare Plate 1.2", 5.4 },
        { "Kick Chamber", 5.7 },     { "Big Room Toms", 9.1 }, { "Drum Bus Room", 5.6 },
    };
    constexpr double kPromise = 5.0;
    // Room for the last digit and for a compiler's rounding (every run
    // starts its solves and its modulation alike).
    constexpr double kSpread = 0.3;

    int within = 0, measured = 0;
    for (const auto& preset : presets::factory)
    {
        if (preset.space == spaces::nonlin)
            continue; // a gated multitap: its decay is a window, not a contour
        std::string table;
        const double worst = worstNodeErrorPercent (tailOf (preset), 48000.0, table);
        ++measured;
        within += std::abs (worst) <= kPromise ? 1 : 0;
        std::printf ("[ preset   ] %-22s worst node %+.1f %%\n", preset.name, worst);

        const auto recorded = recordedMiss.find (preset.name);
        const double allowed = recorded != recordedMiss.end() ? recorded->second + kSpread : kPromise;
        EXPECT_LE (std::abs (worst), allowed) << preset.name << "\n" << table;
    }
    std::printf ("[ measured ] %d of %d factory presets within %.0f %% at every node\n", within, measured, kPromise);
}

/*
 * Expands a fixed table of eight recalls, one for each space index from 0 to 7, into complete
 * parameter sets. Each set starts from a copy of base and overwrites only the fields the table has
 * columns for. The result keeps the table's order.
 */
#include "PresetLikeSettings.h"

#include <array>

namespace nimb::report
{
namespace
{
struct Recall
{
    // The fields follow the column comment of kRecalls in order. ratios holds one value per band,
    // six in all.
    int space;
    float decay, size, bloom, diffusion, modRate, modDepth, earlyLate, predelayMs;
    int era;
    std::array<float, 6> ratios;
    float lowCut, loTone, width, outTrim;
    float nimbBloom, nimbDecay, nimbTone;
    int nimbInterval;
};

// clang-format off
constexpr Recall kRecalls[] = {
    // space decay size  bloom diff  rate depth e/l  pre   era  band ratios                         lowCut loTone width trim   nimb: bloom decay tone interval
    { 0, 2.8f, 140.0f, 60.0f, 80.0f, 0.5f, 40.0f, 70.0f, 25.0f, 0, { 1.3f, 1.1f, 1.0f, 0.8f, 0.6f, 0.4f },  20.0f,  0.0f, 100.0f,  0.0f, 25.0f, 40.0f,  0.0f, 0 },
    { 1, 1.2f,  90.0f, 30.0f, 70.0f, 0.8f, 30.0f, 55.0f, 12.0f, 2, { 1.0f, 1.0f, 1.0f, 0.9f, 0.7f, 0.5f },  80.0f,  2.0f,  90.0f, -2.0f, 25.0f, 40.0f,  0.0f, 0 },
    { 2, 1.6f, 100.0f, 50.0f, 90.0f, 1.2f, 50.0f, 100.0f,10.0f, 0, { 0.6f, 0.8f, 1.0f, 1.2f, 1.3f, 1.4f },  20.0f,  0.0f,  80.0f,  1.5f, 25.0f, 40.0f,  0.0f, 0 },
    { 3, 0.7f,  70.0f, 20.0f, 60.0f, 0.6f, 25.0f, 40.0f,  5.0f, 1, { 1.2f, 1.0f, 1.0f, 0.9f, 0.8f, 0.6f }, 120.0f,  2.0f, 100.0f,  0.0f, 25.0f, 40.0f,  0.0f, 0 },
    { 4, 0.4f,  60.0f, 10.0f, 50.0f, 0.6f, 20.0f, 30.0f,  0.0f, 0, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },  20.0f, -2.0f,  70.0f,  0.0f, 25.0f, 40.0f,  0.0f, 0 },
    { 5, 6.0f, 200.0f, 80.0f, 85.0f, 0.3f, 45.0f, 85.0f, 40.0f, 0, { 1.5f, 1.3f, 1.0f, 0.8f, 0.6f, 0.4f },  20.0f,  0.0f, 100.0f, -1.0f, 25.0f, 40.0f,  0.0f, 0 },
    { 6, 0.5f, 100.0f, 50.0f, 75.0f, 0.6f, 35.0f, 100.0f, 0.0f, 0, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },  60.0f,  0.0f, 100.0f,  0.0f, 25.0f, 40.0f,  0.0f, 0 },
    { 7, 4.0f, 150.0f, 70.0f, 80.0f, 0.4f, 40.0f, 90.0f, 20.0f, 0, { 1.2f, 1.1f, 1.0f, 0.9f, 0.8f, 0.7f },  20.0f,  0.0f, 100.0f,  0.0f, 60.0f, 55.0f, 20.0f, 1 },
};
// clang-format on
} // namespace

std::vector<dsp::BlockParameters> presetLikeSettings (const dsp::BlockParameters& base)
{
    std::vector<dsp::BlockParameters> settings;
    for (const auto& r : kRecalls)
    {
        // The copy keeps base's values for every field Recall has no column for, among them HIGH
        // CUT, HI TONE, DUCK and MIX. Those stay the same across all eight settings, so a jump
        // between two settings does not move them.
        auto p = base;
        p.space = r.space;
        p.decay = r.decay;
        p.size = r.size;
        p.bloom = r.bloom;
        p.diffusion = r.diffusion;
        p.modRate = r.modRate;
        p.modDepth = r.modDepth;
        p.earlyLate = r.earlyLate;
        p.predelayMs = r.predelayMs;
        p.era = r.era;
        // The whole six-band array is copied in one assignment.
        p.bandRatio = r.ratios;
        p.lowCut = r.lowCut;
        p.loTone = r.loTone;
        p.width = r.width;
        p.outTrim = r.outTrim;
        // Every row sets the Nimb controls, including rows for other spaces. Only the space 7 row
        // departs from 25 / 40 / 0 / octave.
        p.nimbBloom = r.nimbBloom;
        p.nimbDecay = r.nimbDecay;
        p.nimbTone = r.nimbTone;
        p.nimbInterval = r.nimbInterval;
        settings.push_back (p);
    }
    return settings;
}

} // namespace nimb::report

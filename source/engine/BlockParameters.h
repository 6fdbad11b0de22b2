#pragma once

#include <array>
#include <tuple>

namespace nimb::dsp
{

// One block's view of every sound setting, already checked: values are finite,
// inside their ranges, and choices are valid indices.
struct BlockParameters
{
    int space = 0;
    float decay = 2.0f;
    float size = 100.0f;
    float predelayMs = 20.0f;
    float predelayQuarters = 0.0f; // 0 when the predelay is free
    float bloom = 50.0f;
    float diffusion = 75.0f;
    float modRate = 0.6f;
    float modDepth = 35.0f;
    float earlyLate = 65.0f;
    int era = 0;
    std::array<float, 6> bandRatio { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    bool freeze = false;
    float lowCut = 20.0f;
    float highCut = 20000.0f;
    float loTone = 0.0f;
    float hiTone = 0.0f;
    float duckAmount = 0.0f;
    float duckAttack = 10.0f;
    float duckRelease = 400.0f;
    float nimbBloom = 25.0f;
    int nimbInterval = 0;
    float nimbDecay = 40.0f;
    float nimbTone = 0.0f;
    float width = 100.0f;
    float mix = 25.0f;
    float outTrim = 0.0f;
    bool bypass = false;

    double hostBpm = 0.0; // 0 when the host reports no tempo
};

// Every field equal. A field added above must be added here too.
inline bool sameSettings (const BlockParameters& a, const BlockParameters& b) noexcept
{
    const auto fields = [] (const BlockParameters& p) {
        return std::tie (p.space, p.decay, p.size, p.predelayMs, p.predelayQuarters, p.bloom, p.diffusion, p.modRate,
                         p.modDepth, p.earlyLate, p.era, p.bandRatio, p.freeze, p.lowCut, p.highCut, p.loTone, p.hiTone,
                         p.duckAmount, p.duckAttack, p.duckRelease, p.nimbBloom, p.nimbInterval, p.nimbDecay, p.nimbTone,
                         p.width, p.mix, p.outTrim, p.bypass, p.hostBpm);
    };
    return fields (a) == fields (b);
}

} // namespace nimb::dsp

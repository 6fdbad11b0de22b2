#pragma once

#include <algorithm>
#include <array>
#include <tuple>

namespace nimb::dsp
{

// What the engine tells its recirculating spaces at each control step, in
// their own terms: per-band decay times instead of DECAY and the six
// ratios, factors around 1 instead of the knobs' units. The network tanks
// and the plate read it; the Nimb space's layer rides along in
// `regeneration`, which the others ignore.
struct TankControl
{
    std::array<float, 6> bandDecay { 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f }; // seconds, decay x band ratio
    float size = 1.0f;       // 0.5 to 2
    float diffusion = 0.75f; // 0 to 1
    float modRate = 1.0f;    // 1 at the parameter's default
    float modDepth = 1.0f;   // 1 at the parameter's default
    float freeze = 0.0f;     // the processor's freeze ramp, 0 to 1
    float bloom = 0.0f;      // 0 to 1
    float era = 0.0f;        // 0 modern, 0.5 classic, 1 vintage

    // The pitched regeneration layer inside the Nimb space's tail.
    struct Regeneration
    {
        bool active = false;
        float send = 0.0f;     // 0 to 1
        float feedback = 0.0f; // 0 to 1
        float tone = 0.0f;     // -1 dark to +1 bright
        int interval = 0;      // index into the interval choices
    };
    Regeneration regeneration;
};

// The shortest band decay a tank solves for: shorter requests are held here.
inline constexpr float kShortestBandDecay = 0.05f;

// The shortest of the band decays, held at kShortestBandDecay: what sizes
// anything that must ring out within every band.
inline float shortestBandDecay (const TankControl& c) noexcept
{
    return std::max (*std::min_element (c.bandDecay.begin(), c.bandDecay.end()), kShortestBandDecay);
}

// Every field equal. A field added above must be added here too.
inline bool sameSettings (const TankControl& a, const TankControl& b) noexcept
{
    const auto fields = [] (const TankControl& c) {
        const auto& r = c.regeneration;
        return std::tie (c.bandDecay, c.size, c.diffusion, c.modRate, c.modDepth, c.freeze, c.bloom, c.era, r.active,
                         r.send, r.feedback, r.tone, r.interval);
    };
    return fields (a) == fields (b);
}

} // namespace nimb::dsp

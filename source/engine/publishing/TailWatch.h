#pragma once

#include "engine/BlockParameters.h"
#include "engine/publishing/LightFifo.h"
#include "engine/wetpath/Predelay.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace nimb::dsp
{

// What the display's decay measure must know about the tail it is handed
// besides what feeds it: whether it rings under settings it has settled to. A
// setting that shapes the decay starts a new tail to measure, and any setting
// that moves the tail while it rings (or a glide still running) leaves it
// unsettled for a while.
class TailWatch
{
public:
    void prepare (double sampleRate) noexcept
    {
        settleSamples = static_cast<int> (std::ceil (settleSeconds * sampleRate));
        watched = false;
        restart();
    }

    // Waits for the tail to settle again (the engine was reset).
    void restart() noexcept { settleLeft = settleSamples; }

    // On each control step: the settings and a sum of the lengths the tail's
    // loops and the predelay glide through (any change of it is a glide still running).
    void followControl (const BlockParameters& params, float freezeAmount, double gliding) noexcept
    {
        if (watched && ! sameDecay (params, last))
            ++state.settings;
        if (! watched || ! sameDecay (params, last) || ! sameSurroundings (params, last) || gliding != lastGliding
            || freezeAmount > 0.0f)
            settleLeft = settleSamples;
        last = params;
        lastGliding = gliding;
        watched = true;
    }

    // The state of the next `n` samples.
    LightFifo::TailState advance (int n) noexcept
    {
        settleLeft = std::max (0, settleLeft - n);
        state.settled = settleLeft == 0;
        return state;
    }

private:
    // Long enough for a space's crossfade (0.12 s), the decay solver's glide and the tone and
    // balance ramps (30 ms) to end.
    static constexpr double settleSeconds = 0.25;

    // The settings the decay itself follows: a change is a new decay.
    static bool sameDecay (const BlockParameters& a, const BlockParameters& b) noexcept
    {
        const auto fields = [] (const BlockParameters& p) {
            return std::tie (p.space, p.decay, p.size, p.bloom, p.diffusion, p.modRate, p.modDepth, p.era, p.bandRatio,
                             p.nimbBloom, p.nimbInterval, p.nimbDecay, p.nimbTone);
        };
        return fields (a) == fields (b);
    }

    // The settings around the tank that move a tail while it rings without changing its decay.
    static bool sameSurroundings (const BlockParameters& a, const BlockParameters& b) noexcept
    {
        const auto fields = [] (const BlockParameters& p) {
            return std::make_tuple (Predelay::effectiveMs (p.predelayMs, p.predelayQuarters, p.hostBpm), p.earlyLate, p.lowCut,
                                    p.highCut, p.loTone, p.hiTone, p.freeze);
        };
        return fields (a) == fields (b);
    }

    LightFifo::TailState state;
    BlockParameters last;
    double lastGliding = 0.0;
    bool watched = false;
    int settleSamples = 12000, settleLeft = 0;
};

} // namespace nimb::dsp

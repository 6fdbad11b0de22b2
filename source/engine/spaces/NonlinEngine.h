#pragma once

#include "engine/primitives/FractionalDelayRead.h"
#include "engine/primitives/MultiTapLine.h"
#include "engine/primitives/SchroederAllpass.h"

#include <algorithm>
#include <cmath>

namespace nimb::dsp
{

// Gated, reverse or natural reverb without feedback: the diffused input feeds
// two long lines, and 32 taps per channel spread over a window rebuild the
// tail with a rising, flat or falling envelope closed by a raised-cosine
// fade. Nothing recirculates, so a frozen input simply lets the window play out.
class NonlinEngine
{
public:
    static constexpr int kTaps = 32;
    static constexpr double kLongestWindowSeconds = 2.4;

    // Allocates: two lines of 2.4 s and four input allpasses.
    void prepare (double sampleRate);

    // Block setup from DECAY in seconds, the size factor (0.5 to 2), bloom
    // and diffusion (0 to 1). The window is DECAY (0.06 to 1.2 s) times the
    // size factor; bloom 0 is fully reverse, 0.5 gated, 1 fully natural.
    void update (float decaySeconds, float sizeFactor, float bloom, float diffusion) noexcept;

    // Target taps for a window in seconds and a slope from -1 (reverse)
    // through 0 (gated) to 1 (natural). The taps follow per sample.
    void buildTaps (float windowSeconds, float slope, float unused = 0.0f) noexcept;

    // The input pair already carries the freeze input gain and the engine's level.
    inline void process (float inL, float inR, float& outL, float& outR) noexcept;

    // The same as n calls of process().
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    // Forgets everything the taps and allpasses could still read. The long
    // lines are not zeroed at once (up to 3.7 MB at 192 kHz): each block
    // zeroes the stale samples its taps are about to read. A cleared engine
    // has nothing to glide from, so the next update() puts the taps straight
    // onto their targets.
    void clear() noexcept;

    float targetPosition (int side, int tap) const noexcept { return targetPos[side][tap]; }
    float targetGain (int side, int tap) const noexcept { return targetGainOf[side][tap]; }
    int nonFiniteResetCount() const noexcept { return nonFiniteResets; }

private:
    inline float readTaps (int side) noexcept;
    inline float diffuse (float mid) noexcept;
    // True once every tap has reached its position and gain: the taps then form a fixed filter.
    bool tapsStandStill() noexcept;
    void placeTapsOnTargets() noexcept;
    void zeroStaleSamplesAheadOfTaps (int n) noexcept;
    inline void processSample (float inL, float inR, float& outL, float& outR) noexcept;

    double sampleRate = 48000.0;
    MultiTapLine lines[2];
    // DIFFUSION glides their coefficients per sample: set per block, they
    // stepped the output.
    SchroederAllpass allpasses[4];
    float maxReadDelay = 4.0f;
    // How far tap gains (BLOOM) and allpass coefficients (DIFFUSION) move per
    // sample: the same glide time at every rate, where a fixed share per
    // sample turned a BLOOM change into a corner 0.26 ms long at 192 kHz.
    float settingGlide = 1.0f;

    float targetPos[2][kTaps] {}, currentPos[2][kTaps] {};
    float targetGainOf[2][kTaps] {}, currentGain[2][kTaps] {};

    float lastOut[2] {};
    // Samples written since the last clear, up to the lines' size: anything
    // further back is stale until zeroed. Zero until the first sample.
    int samplesSinceClear = 0;
    float builtWindow = -1.0f, builtSlope = 0.0f;
    int nonFiniteResets = 0;
};

//==============================================================================
inline float NonlinEngine::readTaps (int side) noexcept
{
    constexpr float glidePerSample = 0.05f;

    float* position = currentPos[side];
    float* gain = currentGain[side];
    float delay[kTaps];
    for (int i = 0; i < kTaps; ++i)
    {
        position[i] += std::clamp (targetPos[side][i] - position[i], -glidePerSample, glidePerSample);
        gain[i] += (targetGainOf[side][i] - gain[i]) * settingGlide;
        delay[i] = std::clamp (position[i], 1.0f, maxReadDelay);
    }

    float sum = 0.0f;
    for (int i = 0; i < kTaps; ++i)
        sum += gain[i] * lines[side].readCubic (delay[i]);
    return sum;
}

inline float NonlinEngine::diffuse (float mid) noexcept
{
    for (auto& allpass : allpasses)
        mid = allpass.process (mid);
    return mid;
}

inline void NonlinEngine::process (float inL, float inR, float& outL, float& outR) noexcept
{
    zeroStaleSamplesAheadOfTaps (1);
    processSample (inL, inR, outL, outR);
}

inline void NonlinEngine::processSample (float inL, float inR, float& outL, float& outR) noexcept
{
    const float mid = (inL + inR) * 0.5f;
    const float side = 0.15f * (inL - inR);

    const float d = diffuse (mid);
    lines[0].write (d + side);
    lines[1].write (d - side);
    outL = lastOut[0] = readTaps (0);
    outR = lastOut[1] = readTaps (1);
}

} // namespace nimb::dsp

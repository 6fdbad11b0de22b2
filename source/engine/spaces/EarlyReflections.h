#pragma once

#include "engine/primitives/DelayLine.h"
#include "engine/primitives/FractionalDelayRead.h"
#include "engine/primitives/MultiTapLine.h"

#include <algorithm>
#include <cmath>

namespace nimb::dsp
{

// Twelve discrete reflections per channel, placed and weighted by a pattern
// drawn from the space's seed and scaled by SIZE, then smeared by one short
// allpass per channel. Size changes glide the taps; a space change fades from
// the old pattern to the new one over 30 ms. Independent of freeze.
class EarlyReflections
{
public:
    static constexpr int kTaps = 12;

    // Tap positions in samples and signed gains, left then right.
    struct Pattern
    {
        float position[2][kTaps] {};
        float gain[2][kTaps] {};
    };

    // Allocates: sizes the tap lines for the longest reflection any space
    // can place at the largest size, then loads space 0 at size 1.
    void prepare (double sampleRate);

    // Block setup. A size change moves the targets and the taps glide there;
    // a space change crossfades once anything but silence has come in since
    // the last clear (and cuts on lines that are still empty before that).
    // A space change asked for during a running crossfade waits until it
    // has finished.
    void setupBlock (int space, float sizeFactor) noexcept;

    // Target pattern of a space for a size factor (SIZE / 100, 0.5 to 2).
    // Gains take effect at once; positions are reached by gliding.
    void setSpace (int space, float sizeFactor) noexcept;

    inline void process (float inL, float inR, float& outL, float& outR) noexcept;

    // n <= MultiTapLine::kMaxBlock samples; the same as n calls of process().
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    // Zeroes the lines, ends any crossfade and puts the taps on their targets.
    void clear() noexcept;

    int currentSpace() const noexcept { return erSpace; }
    bool isCrossfading() const noexcept { return xfade < 1.0f; }
    const Pattern& targetPattern() const noexcept { return target; }
    int nonFiniteResetCount() const noexcept { return nonFiniteResets; }

    // The latest reflection any space places at SIZE 200 %, in seconds.
    static double longestReflectionSeconds() noexcept;

private:
    struct Side
    {
        MultiTapLine taps;
        DelayLine allpass;
        float coefficient = 0.0f;
    };

    inline float processSide (int side, float x) noexcept;
    static bool hasSound (const float* x, int n) noexcept;
    void runBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    void processAhead (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    bool sumTapsAhead (int n) noexcept;
    void forgetSumsAhead() noexcept { aheadCount = aheadUsed = 0; }
    inline float diffuse (Side& side, float sum) noexcept;
    void diffuseBlock (Side& side, float* x, int n) noexcept;
    // True once no tap glides and no crossfade runs: the taps then form a fixed filter.
    bool tapsStandStill() noexcept;
    void zeroLines() noexcept;

    double sampleRate = 48000.0;
    Side sides[2];
    int allpassLength = 3;
    float maxReadDelay = 4.0f;

    Pattern target, current, old;
    float xfade = 1.0f;
    // The taps have reached their targets and nothing has moved them since;
    // once handed to the multitaps while standing, those keep them.
    bool standing = false;
    bool standingTapsKept = false;
    float xfadeInc = 1.0f / (0.03f * 48000.0f);
    // Something other than silence has come in since the last clear.
    bool primed = false;
    int erSpace = 0;
    float drawnSizeFactor = -1.0f;

    // Blocks shorter than kLongestBlockAhead with standing taps: the
    // reflections lie further back than the next samples (up to kAhead of
    // them; see MultiTapLine::keptLookahead()), so the taps' sums for those
    // are worked out in one vectorised run ahead of them and handed out a
    // block at a time.
    static constexpr int kAhead = 64, kLongestBlockAhead = 16;
    float aheadSums[2][kAhead] {};
    int aheadCount = 0, aheadUsed = 0;

    float lastOut[2] {};
    int nonFiniteResets = 0;
};

//==============================================================================
inline float EarlyReflections::processSide (int s, float x) noexcept
{
    constexpr float glidePerSample = 0.03f;
    Side& side = sides[s];
    side.taps.write (x);

    float* position = current.position[s];
    const float* goal = target.position[s];
    float delay[kTaps];
    for (int i = 0; i < kTaps; ++i)
    {
        position[i] += std::clamp (goal[i] - position[i], -glidePerSample, glidePerSample);
        delay[i] = std::clamp (position[i], 1.0f, maxReadDelay);
    }

    float sum = 0.0f;
    for (int i = 0; i < kTaps; ++i)
        sum += current.gain[s][i] * side.taps.readCubic (delay[i]);

    if (xfade < 1.0f)
    {
        float faded = 0.0f;
        for (int i = 0; i < kTaps; ++i)
            faded += old.gain[s][i] * side.taps.readCubic (std::clamp (old.position[s][i], 1.0f, maxReadDelay));
        sum = faded + xfade * (sum - faded);
    }

    return diffuse (side, sum);
}

inline float EarlyReflections::diffuse (Side& side, float sum) noexcept
{
    const float v = side.allpass.read (allpassLength);
    float w = sum + side.coefficient * v;
    w = std::abs (w) < 1e-20f ? 0.0f : w;
    side.allpass.write (w);
    return v - side.coefficient * w;
}

inline void EarlyReflections::process (float inL, float inR, float& outL, float& outR) noexcept
{
    outL = processSide (0, inL);
    outR = processSide (1, inR);
    xfade = std::min (1.0f, xfade + xfadeInc);
    lastOut[0] = outL;
    lastOut[1] = outR;
    primed = primed || inL != 0.0f || inR != 0.0f;
}

} // namespace nimb::dsp

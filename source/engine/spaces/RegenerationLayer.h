#pragma once

#include <cstdint>

#include "engine/primitives/Biquad.h"
#include "engine/primitives/DelayLine.h"
#include "engine/primitives/FastSine.h"
#include "engine/primitives/FractionalDelayRead.h"

#include <algorithm>
#include <cmath>

namespace nimb::dsp
{

// The pitch-shifted regeneration loop of the Nimb space, owned by a delay
// network tank: a share of the tank's mean line output is shifted by a fixed
// interval (four Hann-windowed grains per voice), tilted and band-limited,
// fed back into itself so the interval stacks on every pass, and returned for
// injection into the tank's lines.
class RegenerationLayer
{
public:
    static constexpr int kVoices = 2;
    static constexpr int kGrains = 4;

    // Block-rate controls, taken from the tank's control record.
    struct Settings
    {
        bool active = false;   // the tank plays the Nimb space
        float send = 0.0f;     // 0 to 1
        float feedback = 0.0f; // 0 to 1
        float tone = 0.0f;     // -1 (dark) to 1 (bright)
        int interval = 0;      // 0 octave up, 1 fifth up, 2 octave + fifth, 3 octave down, 4 detune
        float freeze = 0.0f;   // 0 to 1
        // The owning tank: its longest band decay and its mean loop time
        // (line plus allpass), both in seconds. They set how much of what
        // the layer injects comes back to it through the tank's tail.
        float tankDecaySeconds = 2.0f;
        float tankLoopSeconds = 0.2f;
    };

    // Allocates the shifter buffer and sets the fixed filters.
    void prepare (double sampleRate);

    void update (const Settings& settings) noexcept;

    // One sample of the loop. meanOut is the tank's mean line output of the
    // previous sample; returns the value the tank injects into its lines
    // (0, with the state untouched, while the layer is off).
    inline float process (float meanOut) noexcept;

    // Zeroes the shifter, the filter states and the output. The grains run
    // on: where they stand depends on time alone, not on when a reset or a
    // sleeping tank cleared the layer.
    void clear() noexcept;

    // Puts the grains back to their starting phases (a space loaded afresh).
    void restartGrains() noexcept;

    // While the owning tank skips n samples of silence: the grains move on
    // as n calls of process() would have moved them.
    void advanceGrains (int n) noexcept;

    // The last value of the loop, checked for finiteness by the owning tank.
    float output() const noexcept { return regenOut; }
    bool isRunning() const noexcept { return running; }
    float feedbackGain() const noexcept { return feedbackAmount; }
    float sendGain() const noexcept { return sendAmount; }
    // Upper bound of the gain of the layer's own loop (shifter, filters and
    // feedback) at any frequency, for the current block.
    float feedbackLoopBound() const noexcept { return feedbackBound; }
    // The gain of the whole loop, the layer's own and the one through the
    // tank's tail, summed in power; held at or below 0.9.
    float wholeLoopGain() const noexcept { return wholeLoop; }

    // Pitch ratio of each voice for an interval; the second is 0 for single-voice intervals.
    static void ratiosOf (int interval, float& first, float& second) noexcept;

private:
    inline lanes::F8 stepGrains() noexcept;
    inline float shift() noexcept;
    inline float filter (float x) noexcept;
    void setGrainIncrements (float firstRatio, float secondRatio) noexcept;

    double sampleRate = 48000.0;
    DelayLine shifter;
    float window = 3840.0f;
    float grainSpan = 3834.0f; // the delay range a grain sweeps

    int voices = 1;
    // Each grain's phase in turns as a 32-bit fraction, which wraps by itself:
    // n steps and one jump of n land on the same bits, so a layer that slept
    // through silence keeps the very time of one that ran.
    std::uint32_t phase[kVoices][kGrains] {};
    // Each grain's step in the same fraction (a grain moving down steps by the
    // two's complement), zero for the grains of a voice that is off.
    std::uint32_t laneIncrement[kVoices * kGrains] {};

    Biquad highPass, lowShelf, highShelf, lowPass;
    float dcCoefficient = 0.0f, dcIn = 0.0f, dcOut = 0.0f;
    float dcBlockerPeak = 1.0f;

    float regenOut = 0.0f;
    float sendAmount = 0.0f, feedbackAmount = 0.0f;
    float feedbackBound = 0.0f, wholeLoop = 0.0f;
    bool running = false;
};

//==============================================================================
inline lanes::F8 RegenerationLayer::stepGrains() noexcept
{
    // The grains of both voices advance together as eight lanes; the lanes
    // of a voice that is off stand still. The top 24 bits make the float turn,
    // exactly and below 1.
    float turns[kVoices * kGrains];
    auto* lanePhase = &phase[0][0];
    for (int lane = 0; lane < kVoices * kGrains; ++lane)
    {
        lanePhase[lane] += laneIncrement[lane];
        turns[lane] = static_cast<float> (lanePhase[lane] >> 8) * (1.0f / 16777216.0f);
    }
    return lanes::load (turns);
}

inline float RegenerationLayer::shift() noexcept
{
    // Four grains a quarter period apart: their Hann weights sum to 2 at
    // every phase, so the voice has unit gain.
    const lanes::F8 p = stepGrains();
    const lanes::F8 delay = lanes::maxOf (p * grainSpan + 2.0f, lanes::splat (1.0f));
    const lanes::F8 weight = 0.5f - 0.5f * cosineOfTurns (p);

    float sum = 0.0f;
    for (int v = 0; v < voices; ++v)
    {
        float voice = 0.0f;
        for (int g = 0; g < kGrains; ++g)
            voice += weight[v * kGrains + g] * readCubicBehind (shifter, delay[v * kGrains + g]);
        sum += 0.5f * voice;
    }
    return voices == 2 ? 0.5f * sum : sum;
}

inline float RegenerationLayer::filter (float x) noexcept
{
    x = lowPass.process (highShelf.process (lowShelf.process (highPass.process (x))));
    const float y = x - dcIn + dcCoefficient * dcOut;
    dcIn = x;
    dcOut = y;
    return y;
}

inline float RegenerationLayer::process (float meanOut) noexcept
{
    if (! running)
        return 0.0f;

    shifter.write (feedbackAmount * regenOut + sendAmount * meanOut);
    const float y = filter (shift());
    regenOut = std::abs (y) < 1e-20f ? 0.0f : y;
    return y;
}

} // namespace nimb::dsp

#pragma once

#include "engine/DelayLine.h"
#include "engine/Lanes8.h"
#include "engine/VectorClones.h"

namespace nimb::dsp
{

// Fractional delay reads for recirculating paths: a first-order allpass
// (Thiran) between two neighbouring samples. Its magnitude is exactly 1 at
// every frequency for every fraction, so a loop's loss is the loss its
// cascade was solved for however the modulation moves the read; a cubic read
// would take up to 6 dB off the top octave per pass at a half-sample
// fraction and nothing at a whole one, which no solver can count on.
//
// The integer part is chosen so the allpass spans 0.5 to 1.5 samples, where
// its coefficient stays within -0.2 and 1/3 and its own memory fades within
// a few samples. The read keeps that memory: one reader per read position.
//
// When a moving read crosses into the next pair of samples, the memory left
// by the old pair does not fit the new one; carried over, the mismatch is a
// small click at every crossing, which a modulated loop turns into a bed of
// noise under its quieter bands. Instead the memory is rebuilt by running the
// new filter over the few samples before: with |coefficient| <= 1/3, six
// steps leave 0.14 % of the starting guess.
constexpr int kAllpassWarmUpSteps = 6;
// How far past its delay a read may touch a line: the warm-up reaches seven
// samples beyond the integer part, plus one for the truncation and one spare.
constexpr int kAllpassReadMargin = kAllpassWarmUpSteps + 3;

// The memory a read of `whole` and `whole + 1` with coefficient eta would
// have now, from samples `back` positions behind the newest (sampleAt (back)).
template <typename SampleAt>
inline float warmedAllpassMemory (SampleAt&& sampleAt, int whole, float eta) noexcept
{
    float memory = sampleAt (whole + kAllpassWarmUpSteps + 1);
    for (int i = kAllpassWarmUpSteps; i >= 1; --i)
        memory = eta * (sampleAt (whole + i) - memory) + sampleAt (whole + i + 1);
    return memory;
}

// Coefficient of the allpass that delays low frequencies by `span` samples.
template <typename Sample>
NIMB_INLINE_IN_CLONES Sample thiranCoefficient (Sample span) noexcept
{
    return (1.0f - span) / (1.0f + span);
}

// Eight read positions on a bank of eight lines.
struct AllpassReadLanes
{
    lanes::F8 previous {};
    lanes::I8 lastWhole {};

    void clear() noexcept
    {
        previous = lanes::F8 {};
        lastWhole = lanes::I8 {};
    }

    // Takes over another read's position and memory in one lane.
    void copyLane (const AllpassReadLanes& other, int lane) noexcept
    {
        previous[lane] = other.previous[lane];
        lastWhole[lane] = other.lastWhole[lane];
    }

    // delay: positions behind the newest sample, 1 <= delay and delay + kAllpassReadMargin <= size().
    template <int Lines>
    NIMB_INLINE_IN_CLONES lanes::F8 read (const DelayLineBank<Lines>& bank, lanes::F8 delay) noexcept
    {
        const lanes::I8 whole = lanes::truncateToInt (delay - 0.5f);
        const lanes::F8 span = delay - lanes::toFloat (whole);
        const lanes::F8 eta = thiranCoefficient (span);
        const lanes::I8 moved = whole != lastWhole;
        if (anyLane (moved))
            rebuildMemory (bank, whole, eta, moved);
        lastWhole = whole;

        lanes::F8 nearer, farther;
        bank.readNeighbours (whole, nearer, farther);
        previous = eta * (nearer - previous) + farther;
        return previous;
    }

    // A whole-sample read that keeps the memory in step, for frozen blocks.
    NIMB_INLINE_IN_CLONES lanes::F8 hold (lanes::F8 value) noexcept
    {
        previous = value;
        return value;
    }

private:
    static NIMB_INLINE_IN_CLONES bool anyLane (lanes::I8 mask) noexcept
    {
        const lanes::I8 halves = mask | __builtin_shufflevector (mask, mask, 4, 5, 6, 7, 0, 1, 2, 3);
        const lanes::I8 quarters = halves | __builtin_shufflevector (halves, halves, 2, 3, 0, 1, 6, 7, 4, 5);
        const lanes::I8 all = quarters | __builtin_shufflevector (quarters, quarters, 1, 0, 3, 2, 5, 4, 7, 6);
        return all[0] != 0;
    }

    template <int Lines>
    void rebuildMemory (const DelayLineBank<Lines>& bank, lanes::I8 whole, lanes::F8 eta, lanes::I8 moved) noexcept
    {
        for (int k = 0; k < 8; ++k)
            if (moved[k] != 0)
                previous[k] = warmedAllpassMemory ([&] (int back) { return bank.sampleBehindNewest (k, back); },
                                                   whole[k], eta[k]);
    }
};

// One read position on a single line.
struct AllpassRead
{
    float previous = 0.0f;
    int lastWhole = 0;

    void clear() noexcept
    {
        previous = 0.0f;
        lastWhole = 0;
    }

    // delay: positions behind the newest sample, 1 <= delay and delay + kAllpassReadMargin <= size().
    NIMB_INLINE_IN_CLONES float read (const DelayLine& line, float delay) noexcept
    {
        const int whole = static_cast<int> (delay - 0.5f);
        const float span = delay - static_cast<float> (whole);
        const float eta = thiranCoefficient (span);
        if (whole != lastWhole)
        {
            previous = warmedAllpassMemory ([&line] (int back) { return line.behindNewest (back); }, whole, eta);
            lastWhole = whole;
        }
        previous = eta * (line.behindNewest (whole) - previous) + line.behindNewest (whole + 1);
        return previous;
    }

    NIMB_INLINE_IN_CLONES float hold (float value) noexcept
    {
        previous = value;
        return value;
    }
};

} // namespace nimb::dsp

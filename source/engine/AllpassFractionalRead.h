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

    void clear() noexcept { previous = lanes::F8 {}; }

    // delay: positions behind the newest sample, 1 <= delay and delay + 2 < size().
    template <int Lines>
    NIMB_INLINE_IN_CLONES lanes::F8 read (const DelayLineBank<Lines>& bank, lanes::F8 delay) noexcept
    {
        const lanes::I8 whole = lanes::truncateToInt (delay - 0.5f);
        const lanes::F8 span = delay - lanes::toFloat (whole);
        lanes::F8 nearer, farther;
        bank.readNeighbours (whole, nearer, farther);
        const lanes::F8 eta = thiranCoefficient (span);
        previous = eta * (nearer - previous) + farther;
        return previous;
    }

    // A whole-sample read that keeps the memory in step, for frozen blocks.
    NIMB_INLINE_IN_CLONES lanes::F8 hold (lanes::F8 value) noexcept
    {
        previous = value;
        return value;
    }
};

// One read position on a single line.
struct AllpassRead
{
    float previous = 0.0f;

    void clear() noexcept { previous = 0.0f; }

    // delay: positions behind the newest sample, 1 <= delay and delay + 2 < size().
    NIMB_INLINE_IN_CLONES float read (const DelayLine& line, float delay) noexcept
    {
        const int whole = static_cast<int> (delay - 0.5f);
        const float span = delay - static_cast<float> (whole);
        const float eta = thiranCoefficient (span);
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

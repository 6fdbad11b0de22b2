#pragma once

#include "engine/primitives/DelayLine.h"
#include "engine/primitives/Lanes8.h"
#include "engine/primitives/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <complex>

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
// When a moving read crosses into the next pair of samples, the allpass over
// the new pair delays the top of the spectrum by about a sample more than the
// one it takes over from (both delay the highest frequencies by a whole
// sample, whatever their coefficient). Switched at once, every crossing is a
// click as loud as the loop's high band, which the loop then carries into
// its quieter low band; at 192 kHz, where the same modulation crosses four
// times as often and the band above 20 kHz rings as long as the top node,
// that bed of clicks doubled the low band's measured decay. So a crossing
// fades: the reader of the old pair carries on with its own memory (its
// coefficient follows the delay a little past the pair's usual range, still
// well inside the stable one) while the new reader takes over within a sixth
// of a millisecond: short, so the top octave loses little while a fade runs,
// and long enough that what the switch spreads stays within a few kilohertz
// of the tone it came from, far above the low band. A mix of two allpasses
// never has a gain above 1, so the loop stays within its proven bound.
//
// The new reader's memory is rebuilt by running its filter over the few
// samples before the crossing: with |coefficient| <= 1/3, six steps leave
// 0.14 % of the starting guess.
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

// How long a crossing fades, in seconds of audio.
constexpr double kAllpassCrossingFadeSeconds = 8.0 / 48000.0;

// Per-sample step of the crossing fade at `sampleRate`.
inline float allpassCrossingFadeStep (double sampleRate) noexcept
{
    return static_cast<float> (1.0 / std::max (1.0, std::round (kAllpassCrossingFadeSeconds * sampleRate)));
}

// The energy a crossing's fade takes from a tone of angular frequency
// `omega` passing the read, in samples of that tone's power. At the crossing
// the old reader spans 1.5 samples and the new one 0.5 samples of the next
// pair; they delay the tone's phase differently by dphi, and while they are
// mixed with weights w and 1 - w it keeps 1 - 2 w (1 - w) (1 - cos dphi) of
// its power. The fade's weights run 1, 1 - 1/M, ..., 1/M over its M steps.
// Nothing below a few kilohertz; at the top of the spectrum at 44.1 kHz,
// about four samples' worth per crossing.
inline double allpassCrossingEnergyLoss (double omega, double sampleRate) noexcept
{
    const double steps = std::max (1.0, std::round (kAllpassCrossingFadeSeconds * sampleRate));
    const std::complex<double> z = std::polar (1.0, -omega);
    const auto pairResponse = [z] (double span) {
        const double eta = thiranCoefficient (span);
        return (eta + z) / (1.0 + eta * z);
    };
    const double dphi = std::arg (z * pairResponse (0.5) / pairResponse (1.5));
    return (steps * steps - 1.0) / (3.0 * steps) * (1.0 - std::cos (dphi));
}

// What a moving read costs a tone per pass, in dB (0 or less), when it
// crosses `crossingsPerSample` half-sample marks per sample on average (the
// mean rate of change of its delay): the share of samples caught in a fade
// times what a fade takes. A standing read loses nothing.
inline double allpassReadLossDb (double omega, double sampleRate, double crossingsPerSample) noexcept
{
    const double kept = 1.0 - allpassCrossingEnergyLoss (omega, sampleRate) * crossingsPerSample;
    return 10.0 * std::log10 (std::max (kept, 0.5));
}

// How far a read swept by a sine of `amplitude` samples travels per sample:
// 4 A per cycle.
inline double sineReadTravel (double amplitude, double cyclesPerSample) noexcept
{
    return 4.0 * amplitude * cyclesPerSample;
}

// Whether a read's travel has moved far enough from the one its loop's loss
// was solved for that the loop must be solved again.
inline bool readTravelMoved (double now, double solvedFor) noexcept
{
    return std::abs (now - solvedFor) > 0.02 * solvedFor + 1.0e-7;
}

// The coefficient of a reader that has left its usual span while it fades
// out: the span is kept within (0.1, 3), where the pole stays inside |z| < 0.82.
template <typename Sample>
NIMB_INLINE_IN_CLONES Sample leavingCoefficient (Sample span) noexcept
{
    const Sample clamped = span < 0.1f ? Sample {} + 0.1f : (span > 3.0f ? Sample {} + 3.0f : span);
    return thiranCoefficient (clamped);
}

// Eight read positions on a bank of eight lines.
struct AllpassReadLanes
{
    lanes::F8 previous {};
    lanes::I8 lastWhole = lanes::I8 {} - 1; // -1: no reader yet
    // The reader of the pair each lane is leaving, and its remaining weight.
    lanes::F8 leavingPrevious {};
    lanes::I8 leavingWhole {};
    lanes::F8 leavingWeight {};
    bool leaving = false;
    float fadeStep = 1.0f / 32.0f;

    void prepare (double sampleRate) noexcept { fadeStep = allpassCrossingFadeStep (sampleRate); }

    // Forgets the position: the next read starts its reader without a fade.
    void clear() noexcept
    {
        previous = lanes::F8 {};
        lastWhole = lanes::I8 {} - 1;
        leavingPrevious = lanes::F8 {};
        leavingWhole = lanes::I8 {};
        leavingWeight = lanes::F8 {};
        leaving = false;
    }

    // Takes over another read's position and memory in one lane.
    void copyLane (const AllpassReadLanes& other, int lane) noexcept
    {
        previous[lane] = other.previous[lane];
        lastWhole[lane] = other.lastWhole[lane];
        leavingPrevious[lane] = other.leavingPrevious[lane];
        leavingWhole[lane] = other.leavingWhole[lane];
        leavingWeight[lane] = other.leavingWeight[lane];
        leaving = leaving || other.leavingWeight[lane] > 0.0f;
    }

    // delay: positions behind the newest sample, 1 <= delay and delay + kAllpassReadMargin <= size().
    template <int Lines>
    NIMB_INLINE_IN_CLONES lanes::F8 read (const DelayLineBank<Lines>& bank, lanes::F8 delay) noexcept
    {
        const lanes::I8 whole = lanes::truncateToInt (delay - 0.5f);
        const lanes::F8 span = delay - lanes::toFloat (whole);
        const lanes::F8 eta = thiranCoefficient (span);
        const lanes::I8 moved = whole != lastWhole;
        if (lanes::anyLane (moved))
            startCrossings (bank, whole, eta, moved);
        lastWhole = whole;

        lanes::F8 nearer, farther;
        bank.readNeighbours (whole, nearer, farther);
        previous = eta * (nearer - previous) + farther;
        if (! leaving)
            return previous;

        const lanes::F8 leavingEta = leavingCoefficient (delay - lanes::toFloat (leavingWhole));
        bank.readNeighbours (leavingWhole, nearer, farther);
        leavingPrevious = leavingEta * (nearer - leavingPrevious) + farther;
        const lanes::F8 out = previous + (leavingPrevious - previous) * leavingWeight;
        leavingWeight = lanes::maxOf (leavingWeight - fadeStep, lanes::F8 {});
        leaving = lanes::anyLane (leavingWeight > 0.0f);
        return out;
    }

    // A whole-sample read that keeps the memory in step, for frozen blocks.
    NIMB_INLINE_IN_CLONES lanes::F8 hold (lanes::F8 value) noexcept
    {
        previous = value;
        leavingWeight = lanes::F8 {};
        leaving = false;
        return value;
    }

private:
    // The lanes that moved hand their reader over to the leaving one, which
    // fades out from full weight, and start a new reader on the new pair.
    // Rare, but it takes lanes, so it is inlined like every stage of a clone:
    // a real call would pass them by one instruction set's convention.
    template <int Lines>
    NIMB_INLINE_IN_CLONES void startCrossings (const DelayLineBank<Lines>& bank, lanes::I8 whole, lanes::F8 eta, lanes::I8 moved) noexcept
    {
        for (int k = 0; k < 8; ++k)
        {
            if (moved[k] == 0)
                continue;
            if (lastWhole[k] >= 0)
            {
                leavingPrevious[k] = previous[k];
                leavingWhole[k] = lastWhole[k];
                leavingWeight[k] = 1.0f;
                leaving = true;
            }
            previous[k] = warmedAllpassMemory ([&] (int back) { return bank.sampleBehindNewest (k, back); },
                                               whole[k], eta[k]);
        }
    }
};

// One read position on a single line.
struct AllpassRead
{
    float previous = 0.0f;
    int lastWhole = -1; // no reader yet
    float leavingPrevious = 0.0f;
    int leavingWhole = 0;
    float leavingWeight = 0.0f;
    float fadeStep = 1.0f / 32.0f;

    void prepare (double sampleRate) noexcept { fadeStep = allpassCrossingFadeStep (sampleRate); }

    // Forgets the position: the next read starts its reader without a fade.
    void clear() noexcept
    {
        previous = leavingPrevious = leavingWeight = 0.0f;
        lastWhole = -1;
        leavingWhole = 0;
    }

    // delay: positions behind the newest sample, 1 <= delay and delay + kAllpassReadMargin <= size().
    NIMB_INLINE_IN_CLONES float read (const DelayLine& line, float delay) noexcept
    {
        const int whole = static_cast<int> (delay - 0.5f);
        const float span = delay - static_cast<float> (whole);
        const float eta = thiranCoefficient (span);
        if (whole != lastWhole)
        {
            if (lastWhole >= 0)
            {
                leavingPrevious = previous;
                leavingWhole = lastWhole;
                leavingWeight = 1.0f;
            }
            previous = warmedAllpassMemory ([&line] (int back) { return line.behindNewest (back); }, whole, eta);
            lastWhole = whole;
        }
        previous = eta * (line.behindNewest (whole) - previous) + line.behindNewest (whole + 1);
        if (leavingWeight <= 0.0f)
            return previous;

        const float leavingEta = leavingCoefficient (delay - static_cast<float> (leavingWhole));
        leavingPrevious = leavingEta * (line.behindNewest (leavingWhole) - leavingPrevious) + line.behindNewest (leavingWhole + 1);
        const float out = previous + (leavingPrevious - previous) * leavingWeight;
        leavingWeight = std::max (leavingWeight - fadeStep, 0.0f);
        return out;
    }

    NIMB_INLINE_IN_CLONES float hold (float value) noexcept
    {
        previous = value;
        leavingWeight = 0.0f;
        return value;
    }
};

} // namespace nimb::dsp

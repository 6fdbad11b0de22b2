#pragma once

#include "engine/primitives/DelayLine.h"

#include <cstdint>
#include <vector>

namespace nimb::dsp
{

// A delay line read by many taps. Besides the per-sample reads of DelayLine,
// it can run a whole block of taps that stand still as one filter: each tap
// at a fixed fractional delay is a four-point filter over consecutive samples,
// so a block of output is a few multiply-adds per tap that the compiler
// vectorises across the block. The first kMaxBlock + 3 samples are mirrored
// past the end of the buffer, so such a run never wraps.
class MultiTapLine
{
public:
    static constexpr int kMaxBlock = 256;

    // Allocates room for reads up to longestDelay samples behind the newest
    // one, per sample or in blocks.
    void prepare (int longestDelay);
    void clear() noexcept;
    int size() const noexcept { return mask + 1; }
    // The longest delay a read may use. A block run reads up to a block
    // further back than its delays say, before the block's writes.
    float longestDelay() const noexcept { return static_cast<float> (size() - kMaxBlock - kReadReach); }

    // Zeroes `count` samples starting `firstBack` positions behind the newest one.
    void zeroBehindNewest (int firstBack, int count) noexcept;

    void write (float x) noexcept
    {
        buffer[static_cast<std::size_t> (writeIndex)] = x;
        if (writeIndex < kMirror)
            buffer[static_cast<std::size_t> (writeIndex + mask + 1)] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    // The sample `back` positions behind the newest one written (0 = newest).
    float behindNewest (int back) const noexcept
    {
        return buffer[static_cast<std::size_t> ((writeIndex - 1 - back) & mask)];
    }

    // Catmull-Rom read `delay` samples behind the newest value; needs
    // 1 <= delay <= longestDelay().
    float readCubic (float delay) const noexcept
    {
        const int whole = static_cast<int> (delay);
        return cubicRead (behindNewest (whole - 1), behindNewest (whole), behindNewest (whole + 1),
                          behindNewest (whole + 2), delay - static_cast<float> (whole));
    }

    // Writes n <= kMaxBlock samples.
    void writeBlock (const float* x, int n) noexcept;

    // For the n samples just written by writeBlock: adds to out[i] the sum
    // over the taps of gain[t] times the cubic read at delay[t] behind sample
    // i, exactly what per-sample reads after each write would give. Each
    // delay needs 1 <= delay <= longestDelay().
    // The taps' weights are kept from the last call and worked out again only
    // when a delay or gain differs, so tiny blocks do not pay for them.
    void addFixedTaps (const float* delay, const float* gain, int taps, float* out, int n) noexcept;

    // The same for the taps of the last addFixedTaps() call, when the caller
    // knows they have not moved (and were no more than kMaxKeptTaps).
    void addKeptTaps (float* out, int n) const noexcept;

    static constexpr int kMaxKeptTaps = 32;

    // What addKeptTaps (out, n) will add once the next n samples have been
    // written, worked out before they are: every kept tap reaches only
    // samples already written while n <= keptLookahead(). A run of taps this
    // far back can be summed ahead of a host's tiny blocks in one vectorised run.
    void addKeptTapsAhead (float* out, int n) const noexcept;
    int keptLookahead() const noexcept { return keptReach; }

private:
    // One tap as a four-point filter: its oldest neighbour and the weights
    // (gain included) of the four samples from there on.
    struct TapFilter
    {
        int whole = 0;
        float oldest = 0.0f, older = 0.0f, at = 0.0f, newer = 0.0f;
    };

    static TapFilter tapFilter (float delay, float gain) noexcept;
    bool keptTapsMatch (const float* delay, const float* gain, int taps) const noexcept;
    void keepTaps (const float* delay, const float* gain, int taps) noexcept;
    // Sums the taps for the n samples from firstWritten on.
    void addTaps (const TapFilter* taps, int count, float* out, int n, int firstWritten) const noexcept;
    void addKeptTapsAcross (float* out, int n) const noexcept;

    float keptDelay[kMaxKeptTaps] {}, keptGain[kMaxKeptTaps] {};
    TapFilter kept[kMaxKeptTaps] {};
    int keptTaps = -1;
    int keptReach = 0; // see keptLookahead()
    // The kept taps again as eight-lane rows, padded with silent taps: a
    // block of one to three samples sums them eight at a time.
    struct TapRows
    {
        std::int32_t whole[kMaxKeptTaps] {};
        float oldest[kMaxKeptTaps] {}, older[kMaxKeptTaps] {}, at[kMaxKeptTaps] {}, newer[kMaxKeptTaps] {};
    } keptRows;
    int keptRowCount = 0;

    static constexpr int kMirror = kMaxBlock + 3;
    // A cubic read touches two samples beyond its whole delay; one more for
    // the truncation and one spare.
    static constexpr int kReadReach = 4;

    std::vector<float> buffer { std::vector<float> (1 + kMirror, 0.0f) };
    int mask = 0;
    int writeIndex = 0;
};

} // namespace nimb::dsp

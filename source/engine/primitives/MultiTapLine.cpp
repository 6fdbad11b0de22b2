#include "engine/primitives/MultiTapLine.h"

#include "engine/primitives/VectorClones.h"

#include <algorithm>

namespace nimb::dsp
{

void MultiTapLine::prepare (int longestDelay)
{
    const int minimumSize = std::max (longestDelay, 1) + kMaxBlock + kReadReach;
    int size = 1;
    while (size < minimumSize)
        size <<= 1;
    buffer.assign (static_cast<std::size_t> (size + kMirror), 0.0f);
    mask = size - 1;
    writeIndex = 0;
}

void MultiTapLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

void MultiTapLine::zeroBehindNewest (int firstBack, int count) noexcept
{
    float* data = buffer.data();
    dsp::zeroBehindNewest (data, size(), writeIndex, firstBack, count);
    std::copy (data, data + kMirror, data + size());
}

void MultiTapLine::writeBlock (const float* x, int n) noexcept
{
    // Tiny blocks sample by sample (a library copy costs more than it saves
    // below about 16 samples); longer ones as copies up to the end of the
    // buffer, the start also copied past the end.
    constexpr int kShortestCopy = 16;
    if (n < kShortestCopy)
    {
        for (int i = 0; i < n; ++i)
            write (x[i]);
        return;
    }
    for (int done = 0; done < n;)
    {
        const int count = std::min (n - done, size() - writeIndex);
        float* at = buffer.data() + writeIndex;
        std::copy (x + done, x + done + count, at);
        if (writeIndex < kMirror)
            std::copy (x + done, x + done + std::min (count, kMirror - writeIndex), at + size());
        writeIndex = (writeIndex + count) & mask;
        done += count;
    }
}

MultiTapLine::TapFilter MultiTapLine::tapFilter (float delay, float gain) noexcept
{
    TapFilter tap;
    tap.whole = static_cast<int> (delay);
    const float f = delay - static_cast<float> (tap.whole);
    const float f2 = f * f, f3 = f2 * f;
    // Catmull-Rom weights of the four neighbours, times the tap gain.
    tap.newer = gain * (-0.5f * f + f2 - 0.5f * f3);
    tap.at = gain * (1.0f - 2.5f * f2 + 1.5f * f3);
    tap.older = gain * (0.5f * f + 2.0f * f2 - 1.5f * f3);
    tap.oldest = gain * (-0.5f * f2 + 0.5f * f3);
    return tap;
}

bool MultiTapLine::keptTapsMatch (const float* delay, const float* gain, int taps) const noexcept
{
    return taps == keptTaps && std::equal (delay, delay + taps, keptDelay) && std::equal (gain, gain + taps, keptGain);
}

void MultiTapLine::keepTaps (const float* delay, const float* gain, int taps) noexcept
{
    for (int t = 0; t < taps; ++t)
    {
        keptDelay[t] = delay[t];
        keptGain[t] = gain[t];
        kept[t] = tapFilter (delay[t], gain[t]);
    }
    keptTaps = taps;
    // A tap's newest neighbour lies whole - 1 samples behind the sample it is read for.
    keptReach = 0;
    if (taps > 0)
        keptReach = std::max (0, std::min_element (kept, kept + taps, [] (const TapFilter& a, const TapFilter& b) {
                                     return a.whole < b.whole;
                                 })->whole - 1);

    keptRowCount = (taps + 7) / 8;
    for (int t = 0; t < keptRowCount * 8; ++t)
    {
        const TapFilter tap = t < taps ? kept[t] : TapFilter {};
        keptRows.whole[t] = tap.whole;
        keptRows.oldest[t] = tap.oldest;
        keptRows.older[t] = tap.older;
        keptRows.at[t] = tap.at;
        keptRows.newer[t] = tap.newer;
    }
}

void MultiTapLine::addKeptTaps (float* out, int n) const noexcept
{
    // One to three samples cannot be vectorised along time; eight or more
    // taps can be across the taps instead.
    if (n < 4 && keptTaps >= 8)
        addKeptTapsAcross (out, n);
    else
        addTaps (kept, keptTaps, out, n, (writeIndex - n) & mask);
}

void MultiTapLine::addKeptTapsAhead (float* out, int n) const noexcept
{
    addTaps (kept, keptTaps, out, n, writeIndex);
}

NIMB_VECTOR_CLONES
void MultiTapLine::addKeptTapsAcross (float* out, int n) const noexcept
{
    const int firstWritten = (writeIndex - n) & mask;
    for (int i = 0; i < n; ++i)
    {
        lanes::F8 sum {};
        for (int row = 0; row < keptRowCount * 8; row += 8)
        {
            // The oldest neighbour of each tap for sample i; the others follow in memory.
            const lanes::I8 start = ((firstWritten - 2 - lanes::load (keptRows.whole + row)) & mask) + i;
            lanes::F8 oldest, older, at, newer;
            lanes::loadQuadsTransposed (buffer.data(), start, oldest, older, at, newer);
            sum += lanes::load (keptRows.oldest + row) * oldest + lanes::load (keptRows.older + row) * older
                   + lanes::load (keptRows.at + row) * at + lanes::load (keptRows.newer + row) * newer;
        }
        out[i] += lanes::sum (sum);
    }
}

NIMB_VECTOR_CLONES
void MultiTapLine::addTaps (const TapFilter* taps, int count, float* out, int n, int firstWritten) const noexcept
{
    // One to three samples: the vector loop's set-up per tap would cost more than
    // the taps themselves. Each sample adds its taps in the same order.
    if (n < 4)
    {
        for (int i = 0; i < n; ++i)
        {
            float sum = out[i];
            for (int t = 0; t < count; ++t)
            {
                const TapFilter& tap = taps[t];
                const float* s = buffer.data() + ((firstWritten - tap.whole - 2) & mask);
                sum += tap.oldest * s[i] + tap.older * s[i + 1] + tap.at * s[i + 2] + tap.newer * s[i + 3];
            }
            out[i] = sum;
        }
        return;
    }

    for (int t = 0; t < count; ++t)
    {
        const TapFilter& tap = taps[t];
        // The oldest neighbour of sample 0; the others follow in memory.
        const float* s = buffer.data() + ((firstWritten - tap.whole - 2) & mask);
        for (int i = 0; i < n; ++i)
            out[i] += tap.oldest * s[i] + tap.older * s[i + 1] + tap.at * s[i + 2] + tap.newer * s[i + 3];
    }
}

void MultiTapLine::addFixedTaps (const float* delay, const float* gain, int taps, float* out, int n) noexcept
{
    if (taps <= kMaxKeptTaps)
    {
        if (! keptTapsMatch (delay, gain, taps))
            keepTaps (delay, gain, taps);
        addKeptTaps (out, n);
        return;
    }

    for (int first = 0; first < taps; first += kMaxKeptTaps)
    {
        TapFilter group[kMaxKeptTaps];
        const int count = std::min (kMaxKeptTaps, taps - first);
        for (int t = 0; t < count; ++t)
            group[t] = tapFilter (delay[first + t], gain[first + t]);
        addTaps (group, count, out, n, (writeIndex - n) & mask);
    }
}

} // namespace nimb::dsp

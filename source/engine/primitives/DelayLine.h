#pragma once

#include "engine/primitives/Lanes8.h"
#include "engine/primitives/RingSpan.h"
#include "engine/primitives/VectorClones.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace nimb::dsp
{

// Four-point Catmull-Rom interpolation. y0 is the newer neighbour of y1, y3 the
// older neighbour of y2; f in [0, 1) moves from y1 towards y2.
// Also used with eight-lane values.
template <typename Sample>
NIMB_INLINE_IN_CLONES Sample cubicRead (Sample y0, Sample y1, Sample y2, Sample y3, Sample f) noexcept
{
    const Sample c1 = (y2 - y0) * 0.5f;
    const Sample c3 = (y3 - y0) * 0.5f + 1.5f * (y1 - y2);
    const Sample c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    return ((c3 * f + c2) * f + c1) * f + y1;
}

// Power-of-two ring buffer. `write` is the slot the next sample goes to.
// A line of integer length L is read before the new sample is written, at
// (write - L - 1) & mask, so the sample travels L + 1 samples through it.
class DelayLine
{
public:
    // Sizes the buffer to the next power of two at or above minimumSize and
    // zeroes it. Allocates: call from prepare only.
    void prepare (int minimumSize)
    {
        std::size_t size = 1;
        while (size < static_cast<std::size_t> (minimumSize > 1 ? minimumSize : 1))
            size <<= 1;
        buffer.assign (size, 0.0f);
        mask = static_cast<int> (size) - 1;
        writeIndex = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
    }

    int size() const noexcept { return mask + 1; }

    // Zeroes `count` samples starting `firstBack` positions behind the newest
    // one (see RingSpan.h).
    void zeroBehindNewest (int firstBack, int count) noexcept
    {
        dsp::zeroBehindNewest (buffer.data(), size(), writeIndex, firstBack, count);
    }

    NIMB_INLINE_IN_CLONES void write (float x) noexcept
    {
        buffer[static_cast<std::size_t> (writeIndex)] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    // The sample `back` positions behind the newest one written (0 = newest).
    NIMB_INLINE_IN_CLONES float behindNewest (int back) const noexcept
    {
        return buffer[static_cast<std::size_t> ((writeIndex - 1 - back) & mask)];
    }

    // Integer read of a line of length L, taken before the next write.
    NIMB_INLINE_IN_CLONES float read (int length) const noexcept { return behindNewest (length); }

    // What read (length) returns before each of the next n writes, oldest
    // first; needs n <= length + 1, so none of them is written meanwhile.
    void readRun (int length, float* out, int n) const noexcept
    {
        copyRun ((writeIndex - 1 - length) & mask, out, n);
    }

    // The same as n calls of write().
    void writeRun (const float* x, int n) noexcept
    {
        const int first = std::min (n, mask + 1 - writeIndex);
        std::copy (x, x + first, buffer.begin() + writeIndex);
        std::copy (x + first, x + n, buffer.begin());
        writeIndex = (writeIndex + n) & mask;
    }

private:
    void copyRun (int start, float* out, int n) const noexcept
    {
        const int first = std::min (n, mask + 1 - start);
        std::copy (buffer.begin() + start, buffer.begin() + start + first, out);
        std::copy (buffer.begin(), buffer.begin() + (n - first), out + first);
    }

    std::vector<float> buffer { 0.0f };
    int mask = 0;
    int writeIndex = 0;
};

// Eight delay lines of one power-of-two size that are written in lockstep
// (one sample per line per tick), sharing one write index. Same convention
// as DelayLine: read before write, a line of length L read at
// (write - L - 1) & mask.
//
// The lines are interleaved: slot s of every line sits in one row of eight
// floats, so a tick's eight samples are written as one vector store, and the
// read positions of all lines are computed as one vector of row indices.
template <int Lines>
class DelayLineBank
{
public:
    static_assert (Lines == 8, "the bank is read and written as eight lanes");

    // Allocates: call from prepare only.
    void prepare (int minimumSize)
    {
        int size = 1;
        while (size < std::max (minimumSize, 1))
            size <<= 1;
        lineSize = size;
        mask = size - 1;
        buffer.assign (static_cast<std::size_t> (size) * Lines, 0.0f);
        writeIndex = 0;
    }

    int size() const noexcept { return lineSize; }

    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

    // Zeroes `count` samples of one line starting `firstBack` positions behind its newest one.
    void zeroBehindNewest (int line, int firstBack, int count) noexcept
    {
        count = std::min (count, lineSize - firstBack);
        if (firstBack < 0 || count <= 0)
            return;
        for (int back = firstBack; back < firstBack + count; ++back)
            buffer[slotOf (back) + static_cast<std::size_t> (line)] = 0.0f;
    }

    // Integer read, one length per line.
    NIMB_INLINE_IN_CLONES lanes::F8 read (lanes::I8 length) const noexcept
    {
        return lanes::gather (buffer.data(), rowsBehindNewest (length));
    }

    // Catmull-Rom read, one fractional length per line; each needs
    // 1 <= delay and delay + 2 < size().
    NIMB_INLINE_IN_CLONES lanes::F8 readCubic (lanes::F8 delay) const noexcept
    {
        const lanes::I8 whole = lanes::truncateToInt (delay);
        const lanes::F8 frac = delay - lanes::toFloat (whole);
        const float* data = buffer.data();
        const lanes::F8 y0 = lanes::gather (data, rowsBehindNewest (whole - 1));
        const lanes::F8 y1 = lanes::gather (data, rowsBehindNewest (whole));
        const lanes::F8 y2 = lanes::gather (data, rowsBehindNewest (whole + 1));
        const lanes::F8 y3 = lanes::gather (data, rowsBehindNewest (whole + 2));
        return cubicRead (y0, y1, y2, y3, frac);
    }

    // One line's sample `back` positions behind its newest one.
    float sampleBehindNewest (int line, int back) const noexcept
    {
        return buffer[slotOf (back) + static_cast<std::size_t> (line)];
    }

    // The samples `whole` and `whole + 1` positions behind the newest one,
    // one position per line; needs 0 <= whole and whole + 2 < size().
    NIMB_INLINE_IN_CLONES void readNeighbours (lanes::I8 whole, lanes::F8& nearer, lanes::F8& farther) const noexcept
    {
        nearer = lanes::gather (buffer.data(), rowsBehindNewest (whole));
        farther = lanes::gather (buffer.data(), rowsBehindNewest (whole + 1));
    }

    NIMB_INLINE_IN_CLONES void write (lanes::F8 x) noexcept
    {
        lanes::store (buffer.data() + static_cast<std::size_t> (writeIndex) * Lines, x);
        writeIndex = (writeIndex + 1) & mask;
    }

private:
    std::size_t slotOf (int back) const noexcept
    {
        return static_cast<std::size_t> ((writeIndex - 1 - back) & mask) * Lines;
    }

    // Each line's slot `back` positions behind its newest sample.
    NIMB_INLINE_IN_CLONES lanes::I8 rowsBehindNewest (lanes::I8 back) const noexcept
    {
        return (((writeIndex - 1) - back) & mask) * Lines + lanes::I8 { 0, 1, 2, 3, 4, 5, 6, 7 };
    }

    std::vector<float> buffer { std::vector<float> (Lines, 0.0f) };
    int lineSize = 1;
    int mask = 0;
    int writeIndex = 0;
};

} // namespace nimb::dsp


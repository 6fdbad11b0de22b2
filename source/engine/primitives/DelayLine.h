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
// (write - L - 1) & mask. Keeping the lines in one buffer with one index
// lets the read positions of all lines be computed as one vector.
//
// Each line keeps a copy of its first kMirror samples just past its end, so
// the four neighbours of a cubic read are always four consecutive floats and
// load as one small vector, however the read position wraps.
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
        stride = size + kMirror;
        mask = size - 1;
        buffer.assign (static_cast<std::size_t> (stride) * Lines, 0.0f);
        writeIndex = 0;
    }

    int size() const noexcept { return lineSize; }

    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

    // Zeroes `count` samples of one line starting `firstBack` positions behind its newest one.
    void zeroBehindNewest (int line, int firstBack, int count) noexcept
    {
        float* data = buffer.data() + static_cast<std::size_t> (line) * static_cast<std::size_t> (stride);
        dsp::zeroBehindNewest (data, lineSize, writeIndex, firstBack, count);
        std::copy (data, data + kMirror, data + lineSize);
    }

    // Integer read, one length per line.
    NIMB_INLINE_IN_CLONES lanes::F8 read (lanes::I8 length) const noexcept
    {
        const lanes::I8 slot = lineBase() + (((writeIndex - 1) - length) & mask);
        return lanes::gather (buffer.data(), slot);
    }

    // Catmull-Rom read, one fractional length per line; each needs
    // 1 <= delay and delay + 2 < size().
    NIMB_INLINE_IN_CLONES lanes::F8 readCubic (lanes::F8 delay) const noexcept
    {
        const lanes::I8 whole = lanes::truncateToInt (delay);
        const lanes::F8 frac = delay - lanes::toFloat (whole);
        // The oldest of the four neighbours; the other three follow it in memory.
        const lanes::I8 oldest = lineBase() + (((writeIndex - 3) - whole) & mask);
        lanes::F8 y0, y1, y2, y3;
        lanes::loadQuadsTransposed (buffer.data(), oldest, y3, y2, y1, y0);
        return cubicRead (y0, y1, y2, y3, frac);
    }

    // One line's sample `back` positions behind its newest one.
    float sampleBehindNewest (int line, int back) const noexcept
    {
        return buffer[static_cast<std::size_t> (line * stride + ((writeIndex - 1 - back) & mask))];
    }

    // The samples `whole` and `whole + 1` positions behind the newest one,
    // one position per line; needs 0 <= whole and whole + 2 < size().
    NIMB_INLINE_IN_CLONES void readNeighbours (lanes::I8 whole, lanes::F8& nearer, lanes::F8& farther) const noexcept
    {
        const lanes::I8 oldest = lineBase() + (((writeIndex - 3) - whole) & mask);
        lanes::F8 beyond, newer;
        lanes::loadQuadsTransposed (buffer.data(), oldest, beyond, farther, nearer, newer);
    }

    NIMB_INLINE_IN_CLONES void write (lanes::F8 x) noexcept
    {
        float* data = buffer.data();
        for (int k = 0; k < Lines; ++k)
            data[k * stride + writeIndex] = x[k];
        if (writeIndex < kMirror)
            for (int k = 0; k < Lines; ++k)
                data[k * stride + lineSize + writeIndex] = x[k];
        writeIndex = (writeIndex + 1) & mask;
    }

private:
    static constexpr int kMirror = 3;

    NIMB_INLINE_IN_CLONES lanes::I8 lineBase() const noexcept
    {
        return lanes::I8 { 0, 1, 2, 3, 4, 5, 6, 7 } * stride;
    }

    std::vector<float> buffer { std::vector<float> (Lines * (1 + kMirror), 0.0f) };
    int lineSize = 1;
    int stride = 1 + kMirror;
    int mask = 0;
    int writeIndex = 0;
};

} // namespace nimb::dsp


#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace nimb::dsp
{

// Four-point Catmull-Rom interpolation. y0 is the newer neighbour of y1, y3 the
// older neighbour of y2; f in [0, 1) moves from y1 towards y2.
inline float cubicRead (float y0, float y1, float y2, float y3, float f) noexcept
{
    const float c1 = (y2 - y0) * 0.5f;
    const float c3 = (y3 - y0) * 0.5f + 1.5f * (y1 - y2);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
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
    // one, leaving the write position alone. Lets an owner clear only the part
    // of a long line that can still be read instead of the whole buffer.
    void zeroBehindNewest (int firstBack, int count) noexcept
    {
        count = std::min (count, size() - firstBack);
        if (firstBack < 0 || count <= 0)
            return;

        // The span runs backwards in time, so it ends (in memory order) at the
        // slot of the newest of its samples and may wrap below index 0.
        const int newestSlot = (writeIndex - 1 - firstBack) & mask;
        const int oldestSlot = (newestSlot - (count - 1)) & mask;
        auto* data = buffer.data();
        if (oldestSlot <= newestSlot)
        {
            std::fill (data + oldestSlot, data + newestSlot + 1, 0.0f);
        }
        else
        {
            std::fill (data, data + newestSlot + 1, 0.0f);
            std::fill (data + oldestSlot, data + size(), 0.0f);
        }
    }

    void write (float x) noexcept
    {
        buffer[static_cast<std::size_t> (writeIndex)] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    // The sample `back` positions behind the newest one written (0 = newest).
    float behindNewest (int back) const noexcept
    {
        return buffer[static_cast<std::size_t> ((writeIndex - 1 - back) & mask)];
    }

    // Integer read of a line of length L, taken before the next write.
    float read (int length) const noexcept { return behindNewest (length); }

private:
    std::vector<float> buffer { 0.0f };
    int mask = 0;
    int writeIndex = 0;
};

// Several delay lines of one power-of-two size that are written in lockstep
// (one sample per line per tick), sharing one write index. Same convention
// as DelayLine: read before write, a line of length L read at
// (write - L - 1) & mask. Keeping the lines in one buffer with one index
// lets the read positions of all lines be computed as one vector.
template <int Lines>
class DelayLineBank
{
public:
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
        float* data = buffer.data() + static_cast<std::size_t> (line) * static_cast<std::size_t> (lineSize);
        const int newestSlot = (writeIndex - 1 - firstBack) & mask;
        const int oldestSlot = (newestSlot - (count - 1)) & mask;
        if (oldestSlot <= newestSlot)
        {
            std::fill (data + oldestSlot, data + newestSlot + 1, 0.0f);
        }
        else
        {
            std::fill (data, data + newestSlot + 1, 0.0f);
            std::fill (data + oldestSlot, data + lineSize, 0.0f);
        }
    }

    // Integer reads, one length per line.
    void read (const int (&length)[Lines], float (&out)[Lines]) const noexcept
    {
        int slot[Lines];
        for (int k = 0; k < Lines; ++k)
            slot[k] = k * lineSize + ((writeIndex - 1 - length[k]) & mask);
        const float* data = buffer.data();
        for (int k = 0; k < Lines; ++k)
            out[k] = data[slot[k]];
    }

    // Catmull-Rom reads, one fractional length per line; each needs
    // 1 <= delay and delay + 2 < size().
    void readCubic (const float (&delay)[Lines], float (&out)[Lines]) const noexcept
    {
        int newer[Lines], at[Lines], older[Lines], oldest[Lines];
        float frac[Lines];
        for (int k = 0; k < Lines; ++k)
        {
            const int whole = static_cast<int> (delay[k]);
            frac[k] = delay[k] - static_cast<float> (whole);
            const int base = k * lineSize;
            const int newestBehind = writeIndex - 1 - whole;
            newer[k] = base + ((newestBehind + 1) & mask);
            at[k] = base + (newestBehind & mask);
            older[k] = base + ((newestBehind - 1) & mask);
            oldest[k] = base + ((newestBehind - 2) & mask);
        }
        const float* data = buffer.data();
        float y0[Lines], y1[Lines], y2[Lines], y3[Lines];
        for (int k = 0; k < Lines; ++k)
        {
            y0[k] = data[newer[k]];
            y1[k] = data[at[k]];
            y2[k] = data[older[k]];
            y3[k] = data[oldest[k]];
        }
        for (int k = 0; k < Lines; ++k)
            out[k] = cubicRead (y0[k], y1[k], y2[k], y3[k], frac[k]);
    }

    void write (const float (&x)[Lines]) noexcept
    {
        float* data = buffer.data();
        for (int k = 0; k < Lines; ++k)
            data[k * lineSize + writeIndex] = x[k];
        writeIndex = (writeIndex + 1) & mask;
    }

private:
    std::vector<float> buffer { std::vector<float> (Lines, 0.0f) };
    int lineSize = 1;
    int mask = 0;
    int writeIndex = 0;
};

} // namespace nimb::dsp

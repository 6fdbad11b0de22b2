#pragma once

#include <algorithm>

namespace nimb::dsp
{

// Zeroes `count` samples of a ring buffer of `size` slots (a power of two),
// starting `firstBack` positions behind the newest sample, which sits just
// before `writeIndex`; the write position is left alone. Lets an owner clear
// only the part of a long line that can still be read instead of all of it.
inline void zeroBehindNewest (float* data, int size, int writeIndex, int firstBack, int count) noexcept
{
    count = std::min (count, size - firstBack);
    if (firstBack < 0 || count <= 0)
        return;

    // The span runs backwards in time, so it ends (in memory order) at the
    // slot of the newest of its samples and may wrap below index 0.
    const int mask = size - 1;
    const int newestSlot = (writeIndex - 1 - firstBack) & mask;
    const int oldestSlot = (newestSlot - (count - 1)) & mask;
    if (oldestSlot <= newestSlot)
    {
        std::fill (data + oldestSlot, data + newestSlot + 1, 0.0f);
    }
    else
    {
        std::fill (data, data + newestSlot + 1, 0.0f);
        std::fill (data + oldestSlot, data + size, 0.0f);
    }
}

} // namespace nimb::dsp

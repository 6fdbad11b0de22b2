#pragma once

#include <algorithm>

namespace nimb::dsp
{

// Which part of a ring buffer's history can be trusted after a clear, in
// positions behind the newest sample: the samples written since the clear,
// and one stretch further back that was zeroed. A read sitting far behind the
// newest sample only moves towards newer samples as time passes, so only the
// history it will reach before the next check needs zeroing, not everything
// between it and the newest sample: a long line is cleaned a control period
// at a time instead of all at once.
class CleanHistory
{
public:
    // Nothing is trustworthy: the buffer holds what it held before the clear.
    void forget() noexcept { written = zeroedFrom = zeroedTo = 0; }

    // The whole buffer is known to be zero.
    void trustAll (int size) noexcept
    {
        written = size;
        zeroedFrom = zeroedTo = 0;
    }

    // `elapsed` samples were written since the last call. Makes every
    // position in [nearest, farthest) trustworthy, calling zero (firstBack,
    // count) for the stretches that are not.
    template <typename Zero>
    void ensure (int elapsed, int nearest, int farthest, int size, Zero&& zero) noexcept
    {
        age (elapsed, size);
        nearest = std::max (nearest, written);
        farthest = std::min (farthest, size);
        if (nearest >= farthest)
            return;

        // A zeroed stretch apart from the reads is given up rather than
        // joined to them: filling the gap now would do at once what the
        // reads need only over many updates, and most of it never.
        if (zeroedFrom >= zeroedTo || farthest < zeroedFrom || nearest > zeroedTo)
        {
            zero (nearest, farthest - nearest);
            zeroedFrom = nearest;
            zeroedTo = farthest;
            mergeIfTouching();
            return;
        }

        // The reads overlap the zeroed stretch: it widens to cover them.
        if (nearest < zeroedFrom)
        {
            zero (nearest, zeroedFrom - nearest);
            zeroedFrom = nearest;
        }
        if (farthest > zeroedTo)
        {
            zero (zeroedTo, farthest - zeroedTo);
            zeroedTo = farthest;
        }
        mergeIfTouching();
    }

    int trustedFromNewest() const noexcept { return written; }

private:
    void age (int elapsed, int size) noexcept
    {
        written = std::min (size, written + elapsed);
        if (zeroedFrom < zeroedTo)
        {
            zeroedFrom = std::min (size, zeroedFrom + elapsed);
            zeroedTo = std::min (size, zeroedTo + elapsed);
        }
        mergeIfTouching();
    }

    void mergeIfTouching() noexcept
    {
        if (zeroedFrom >= zeroedTo || zeroedFrom > written)
            return;
        written = std::max (written, zeroedTo);
        zeroedFrom = zeroedTo = 0;
    }

    int written = 0;
    int zeroedFrom = 0, zeroedTo = 0;
};

} // namespace nimb::dsp

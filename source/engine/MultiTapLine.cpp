/*
 * A power-of-two ring of past samples, with its first slots mirrored past the end, that takes a
 * block and then feeds many fixed fractional taps from it. writeBlock() must store the block
 * before addFixedTaps() reads it, since every tap's delay is measured from that block's own
 * samples; zeroBehindNewest() erases a run of history and refreshes the mirror.
 */
#include "engine/MultiTapLine.h"

#include "engine/VectorClones.h"

#include <algorithm>

namespace nimb::dsp
{

void MultiTapLine::prepare (int longestDelay)
{
    // Room for the longest delay, a whole block and the interpolator's reach, rounded up to a
    // power of two so indices wrap with the mask: a minimum of 1100 gives 2048, mask 2047.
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
    // firstBack counts back from the newest written sample, 0 being the newest; the run is clamped
    // so it never laps the ring.
    count = std::min (count, size() - firstBack);
    if (firstBack < 0 || count <= 0)
        return;

    const int newestSlot = (writeIndex - 1 - firstBack) & mask;
    const int oldestSlot = (newestSlot - (count - 1)) & mask;
    float* data = buffer.data();
    // A run that wraps past slot 0 is zeroed in two pieces.
    if (oldestSlot <= newestSlot)
    {
        std::fill (data + oldestSlot, data + newestSlot + 1, 0.0f);
    }
    else
    {
        std::fill (data, data + newestSlot + 1, 0.0f);
        std::fill (data + oldestSlot, data + size(), 0.0f);
    }
    // The mirror must match the slots it copies, or reads that run past the end would see stale
    // samples.
    std::copy (data, data + kMirror, data + size());
}

void MultiTapLine::writeBlock (const float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        write (x[i]);
}

NIMB_VECTOR_CLONES
void MultiTapLine::addFixedTaps (const float* delay, const float* gain, int taps, float* out, int n) const noexcept
{
    // Sample i of the block just written sits at this index plus i.
    const int firstWritten = (writeIndex - n) & mask;
    const float* data = buffer.data();
    for (int t = 0; t < taps; ++t)
    {
        const int whole = static_cast<int> (delay[t]);
        const float f = delay[t] - static_cast<float> (whole);
        const float f2 = f * f, f3 = f2 * f;
        // Catmull-Rom weights of the four neighbours, newest first, times the tap gain.
        const float g = gain[t];
        const float wNewer = g * (-0.5f * f + f2 - 0.5f * f3);
        const float wAt = g * (1.0f - 2.5f * f2 + 1.5f * f3);
        const float wOlder = g * (0.5f * f + 2.0f * f2 - 1.5f * f3);
        const float wOldest = g * (-0.5f * f2 + 0.5f * f3);

        // The oldest neighbour of sample 0; the others follow in memory.
        const float* s = data + ((firstWritten - whole - 2) & mask);
        // The reads run on past the ring's end into the mirror, so no index is masked inside the
        // loop.
        for (int i = 0; i < n; ++i)
            out[i] += wOldest * s[i] + wOlder * s[i + 1] + wAt * s[i + 2] + wNewer * s[i + 3];
    }
}

} // namespace nimb::dsp

#include "engine/primitives/CleanHistory.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace nimb::dsp
{
namespace
{
// A ring buffer of dirty/clean flags beside the bookkeeping: writes are
// clean, zeroing cleans, and every position a request names must be clean
// right after it, whatever the reads do.
struct FlaggedRing
{
    explicit FlaggedRing (int size) : clean (static_cast<size_t> (size), false) {}

    int size() const { return static_cast<int> (clean.size()); }
    bool isClean (int back) const { return clean[slot (back)]; }
    void write() { clean[static_cast<size_t> (writeIndex++ % size())] = true; }
    void zero (int firstBack, int count)
    {
        zeroed += count;
        for (int i = 0; i < count; ++i)
            clean[slot (firstBack + i)] = true;
    }

    std::vector<bool> clean;
    long writeIndex = 0;
    long zeroed = 0;

private:
    size_t slot (int back) const { return static_cast<size_t> (((writeIndex - 1 - back) % size() + size()) % size()); }
};

TEST (CleanHistory, EveryRequestedPositionIsCleanWhateverTheReadsDo)
{
    constexpr int kSize = 4096;
    std::mt19937 rng (11);
    for (int trial = 0; trial < 200; ++trial)
    {
        FlaggedRing ring (kSize);
        CleanHistory history;
        history.forget();
        int read = std::uniform_int_distribution<int> (1, kSize - 64) (rng);
        for (int step = 0; step < 300; ++step)
        {
            const int elapsed = std::uniform_int_distribution<int> (0, 64) (rng);
            for (int i = 0; i < elapsed; ++i)
                ring.write();
            // Mostly a read standing still or gliding, now and then a jump.
            if (std::uniform_int_distribution<int> (0, 20) (rng) == 0)
                read = std::uniform_int_distribution<int> (1, kSize - 64) (rng);
            else
                read = std::clamp (read + std::uniform_int_distribution<int> (-3, 3) (rng), 1, kSize - 64);
            const int nearest = std::max (0, read - 70);
            const int farthest = read + 10;
            history.ensure (elapsed, nearest, farthest, kSize,
                            [&ring] (int firstBack, int count) { ring.zero (firstBack, count); });
            for (int back = nearest; back < farthest; ++back)
                ASSERT_TRUE (ring.isClean (back)) << "trial " << trial << " step " << step << " back " << back;
            for (int back = 0; back < history.trustedFromNewest(); ++back)
                ASSERT_TRUE (ring.isClean (back)) << "trial " << trial << " step " << step << " back " << back;
        }
    }
}

// A read far behind the newest sample is cleaned a step at a time: each
// update zeroes about what was written since the last, not the distance.
TEST (CleanHistory, AFarReadCostsAStepPerUpdate)
{
    constexpr int kSize = 1 << 18, kRead = 200000, kStep = 256, kReach = 8;
    FlaggedRing ring (kSize);
    CleanHistory history;
    history.forget();
    const auto zero = [&ring] (int firstBack, int count) { ring.zero (firstBack, count); };
    history.ensure (0, kRead - kStep - 2, kRead + kReach, kSize, zero);
    EXPECT_LE (ring.zeroed, kStep + kReach + 2);

    for (int step = 0; step < 100; ++step)
    {
        const long before = ring.zeroed;
        for (int i = 0; i < kStep; ++i)
            ring.write();
        history.ensure (kStep, kRead - kStep - 2, kRead + kReach, kSize, zero);
        EXPECT_EQ (ring.zeroed - before, kStep);
    }
}

} // namespace
} // namespace nimb::dsp

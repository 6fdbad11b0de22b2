#include "engine/NimbEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace nimb::dsp;

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

// Noise bursts with gaps, so the tails sound, fall and start again.
Stereo testSignal (int length)
{
    Stereo s { std::vector<float> (static_cast<size_t> (length)), std::vector<float> (static_cast<size_t> (length)) };
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int i = 0; i < length; ++i)
    {
        const bool burst = (i / 3000) % 4 == 0;
        s.left[(size_t) i] = burst ? noise (random) : 0.0f;
        s.right[(size_t) i] = burst ? noise (random) : 0.0f;
    }
    return s;
}

// The settings change once on the way, at a sample where a block starts for
// every block size below (7 x 4096), as a host's automation would; the send
// and tone filters leave pass-through there.
constexpr int kChangeAt = 7 * 4096;

BlockParameters settingsAt (int space, int sample)
{
    BlockParameters p;
    p.space = space;
    p.mix = 100.0f;
    p.decay = sample < kChangeAt ? 1.5f : 0.8f;
    p.size = sample < kChangeAt ? 100.0f : 130.0f;
    p.bandRatio = { 1.4f, 1.1f, 1.0f, 0.9f, 0.7f, 0.5f };
    // Filters leave pass-through while the tail sounds.
    p.lowCut = sample < kChangeAt ? 20.0f : 200.0f;
    p.hiTone = sample < kChangeAt ? 0.0f : -6.0f;
    return p;
}

Stereo render (int space, int blockSize, const Stereo& input)
{
    auto engine = std::make_unique<NimbEngine>();
    engine->prepare (48000.0, blockSize);
    Stereo out = input;
    const int length = static_cast<int> (input.left.size());
    for (int done = 0; done < length; done += blockSize)
    {
        const int n = std::min (blockSize, length - done);
        engine->process (settingsAt (space, done), out.left.data() + done, out.right.data() + done, n);
    }
    return out;
}

float peakOf (const Stereo& s)
{
    float peak = 0.0f;
    for (size_t i = 0; i < s.left.size(); ++i)
        peak = std::max ({ peak, std::abs (s.left[i]), std::abs (s.right[i]) });
    return peak;
}

float largestDifference (const Stereo& a, const Stereo& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.left.size(); ++i)
        largest = std::max ({ largest, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return largest;
}
} // namespace

// Control runs on a clock of audio time, so the host's block size leaves the
// sound alone. What it may still change: a setting that arrives with a
// block reaches the engine at the next control step, up to one control
// period (64 samples at 48 kHz) later when the block starts between two steps. Here
// the change lands on a step for every size, so what remains is rounding
// between the stages' block and sample paths: the bound is 1e-4 of the
// output's peak (-80 dB).
TEST (BlockSizes, EverySpaceSoundsTheSameInBlocksOf1To4096Samples)
{
    const auto input = testSignal (kChangeAt + 12000);
    for (int space = 0; space < 8; ++space)
    {
        const auto reference = render (space, 64, input);
        const float peak = peakOf (reference);
        ASSERT_GT (peak, 1.0e-3f) << "space " << space;
        for (const int blockSize : { 1, 7, 4096 })
            EXPECT_LT (largestDifference (render (space, blockSize, input), reference), 1.0e-4f * peak)
                << "space " << space << ", blocks of " << blockSize;
    }
}

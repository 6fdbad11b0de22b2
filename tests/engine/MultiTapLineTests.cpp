/*
 * Checks that block processing gives the same output as per-sample processing for three classes. A
 * `MultiTapLine` fed by `writeBlock` and read with `addFixedTaps` is compared with one fed by
 * `write` and read with `readCubic` after every sample. `EarlyReflections` and `NonlinEngine` are
 * compared through `processBlock` against `process`. Each test runs two identically prepared
 * instances on the same seeded noise and keeps the largest absolute difference between them.
 */
#include "engine/spaces/EarlyReflections.h"
#include "engine/primitives/MultiTapLine.h"
#include "engine/spaces/NonlinEngine.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace nimb::dsp
{
namespace
{

// Returns n uniform values in [-1, 1) from a Mersenne Twister, so a given seed always yields the
// same signal; n must not be negative, since it is cast to a size.
std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> x (static_cast<size_t> (n));
    for (auto& v : x)
        v = value (random);
    return x;
}

// The block form must give what a read after every write gives, also while
// the written block wraps around the end of the buffer, whether it sums along
// time (a few taps, or four samples and more) or across the taps (eight taps
// and more in blocks of one to three samples, padded to whole rows).
TEST (MultiTapLine, FixedTapBlocksMatchPerSampleReadsAcrossTheWrap)
{
    for (const int taps : { 6, 13 })
    {
        SCOPED_TRACE (::testing::Message() << taps << " taps");
        MultiTapLine perSample, blockwise;
        perSample.prepare (1000);
        blockwise.prepare (1000);
        // The last delay entry is `longestDelay()` itself, so the prepared length of 1000 must be
        // reachable.
        ASSERT_GE (blockwise.longestDelay(), 1000.0f);

        // Whole, quarter and half delays and both ends of the range (just under and exactly
        // `longestDelay()`) exercise the cubic read everywhere; the 6-tap case uses only the first
        // six delay and gain pairs.
        const float delay[] = { 1.0f,   1.25f,  7.5f,  100.99f, 511.0f, blockwise.longestDelay() - 0.4f, 2.5f,
                                 33.3f, 64.0f, 250.1f, 700.7f,  3.0f,   blockwise.longestDelay() };
        const float gain[] = { 0.5f, -1.0f, 0.25f, 0.8f, -0.3f, 0.6f, 0.1f, -0.2f, 0.3f, -0.4f, 0.45f, 0.7f, -0.9f };
        const auto input = noise (blockwise.size() * 5 + 77, 4);

        float largestError = 0.0f;
        size_t at = 0;
        // The ragged sizes (255, 200, 37) move the block boundaries to many offsets from the end
        // of the buffer. The runs of 1, 2 and 3 reach the across-taps path when there are 13 taps.
        for (const int n : { 256, 1, 255, 200, 256, 37, 256, 256, 256, 3, 256, 256, 256, 256, 256, 256, 256, 2, 256, 256,
                             256, 1, 1, 256, 256, 256 })
        {
            // `actual` starts at zero because `addFixedTaps` is given this buffer to add its taps
            // into.
            std::vector<float> expected (static_cast<size_t> (n)), actual (static_cast<size_t> (n), 0.0f);
            for (int i = 0; i < n; ++i)
            {
                // Each sample is written before its taps are read, which is the same order as one
                // `writeBlock` followed by `addFixedTaps` over the whole block.
                perSample.write (input[at + static_cast<size_t> (i)]);
                for (int t = 0; t < taps; ++t)
                    expected[static_cast<size_t> (i)] += gain[t] * perSample.readCubic (delay[t]);
            }
            blockwise.writeBlock (input.data() + at, n);
            blockwise.addFixedTaps (delay, gain, taps, actual.data(), n);
            for (int i = 0; i < n; ++i)
                largestError = std::max (largestError, std::abs (expected[static_cast<size_t> (i)] - actual[static_cast<size_t> (i)]));
            at += static_cast<size_t> (n);
        }
        // The tolerance leaves room for float rounding when the two paths sum in different orders.
        EXPECT_LT (largestError, 1.0e-5f);
    }
}

// Once the taps stand still, whole blocks of reflections and of the
// multitap equal their per-sample processing.
TEST (MultiTapLine, ReflectionsAndMultitapBlocksEqualPerSampleProcessing)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    const auto left = noise (block * 200, 8), right = noise (block * 200, 9);

    EarlyReflections reflectionsA, reflectionsB;
    NonlinEngine multitapA, multitapB;
    for (auto* r : { &reflectionsA, &reflectionsB })
    {
        r->prepare (rate);
        r->setupBlock (5, 1.3f);
    }
    for (auto* m : { &multitapA, &multitapB })
    {
        m->prepare (rate);
        m->update (0.8f, 1.0f, 0.3f, 0.7f);
    }

    float largestError = 0.0f;
    std::vector<float> aL (block), aR (block), bL (block), bR (block);
    for (int b = 0; b < 200; ++b)
    {
        const float* inL = left.data() + b * block;
        const float* inR = right.data() + b * block;
        // Pass 0 compares the reflections and pass 1 the multitap, reusing the same output
        // buffers; every instance sees every block, so each pair stays in step.
        for (int pass = 0; pass < 2; ++pass)
        {
            if (pass == 0)
            {
                for (int i = 0; i < block; ++i)
                    reflectionsA.process (inL[i], inR[i], aL[(size_t) i], aR[(size_t) i]);
                reflectionsB.processBlock (inL, inR, bL.data(), bR.data(), block);
            }
            else
            {
                for (int i = 0; i < block; ++i)
                    multitapA.process (inL[i], inR[i], aL[(size_t) i], aR[(size_t) i]);
                multitapB.processBlock (inL, inR, bL.data(), bR.data(), block);
            }
            for (int i = 0; i < block; ++i)
                largestError = std::max ({ largestError, std::abs (aL[(size_t) i] - bL[(size_t) i]),
                                           std::abs (aR[(size_t) i] - bR[(size_t) i]) });
        }
    }
    EXPECT_LT (largestError, 1.0e-4f);
}

} // namespace
} // namespace nimb::dsp

#include "engine/spaces/EarlyReflections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nimb::dsp
{
namespace
{
constexpr int kHall = 0, kCathedral = 5;

EarlyReflections::Pattern patternOf (int space, float size, double rate = 48000.0)
{
    EarlyReflections er;
    er.prepare (rate);
    er.setSpace (space, size);
    return er.targetPattern();
}

bool samePattern (const EarlyReflections::Pattern& a, const EarlyReflections::Pattern& b)
{
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < EarlyReflections::kTaps; ++i)
            if (a.position[s][i] != b.position[s][i] || a.gain[s][i] != b.gain[s][i])
                return false;
    return true;
}

TEST (EarlyReflections, PatternsAreFixedPerSpaceAndDistinctAcrossSpaces)
{
    for (int space = 0; space < 8; ++space)
    {
        SCOPED_TRACE (::testing::Message() << "space " << space);
        const auto pattern = patternOf (space, 1.0f);
        EXPECT_TRUE (samePattern (pattern, patternOf (space, 1.0f)));
        for (int other = 0; other < space; ++other)
            EXPECT_FALSE (samePattern (pattern, patternOf (other, 1.0f))) << "same as space " << other;

        // Half the size halves every reflection time; the left and right
        // patterns are drawn separately.
        const auto half = patternOf (space, 0.5f);
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < EarlyReflections::kTaps; ++i)
                EXPECT_NEAR (half.position[s][i], std::max (2.0f, 0.5f * pattern.position[s][i]), 1.0f);
        EXPECT_NE (pattern.position[0][0], pattern.position[1][0]);
    }
}

// Each reflection must arrive at its own time, up to the Cathedral's latest
// one at SIZE 200 % (about 300 ms), at any rate: the output is the pattern's
// taps run through the 5.3 ms allpass of each channel. A cleared unit has
// nothing to glide from and takes a new size at once.
TEST (EarlyReflections, ImpulseResponseIsThePatternThroughTheAllpass)
{
    struct Case
    {
        double rate;
        int space;
        float size;
    };
    const Case cases[] = { { 48000.0, kHall, 1.0f }, { 44100.0, kHall, 0.5f }, { 56000.0, kCathedral, 2.0f },
                           { 192000.0, kCathedral, 2.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, space " << c.space << ", size " << c.size);
        EarlyReflections er;
        er.prepare (c.rate);
        er.setupBlock (c.space, c.size);
        const auto pattern = er.targetPattern();

        const int length = static_cast<int> (0.35 * c.rate);
        const int allpassLength = static_cast<int> (std::lround (0.0053 * c.rate)) | 1;
        for (int s = 0; s < 2; ++s)
        {
            std::vector<float> taps (static_cast<size_t> (length), 0.0f);
            for (int i = 0; i < EarlyReflections::kTaps; ++i)
                taps[static_cast<size_t> (pattern.position[s][i])] += pattern.gain[s][i];

            const float g = s == 0 ? 0.5f : -0.5f;
            std::vector<float> loop (static_cast<size_t> (length), 0.0f), expected (static_cast<size_t> (length));
            for (int n = 0; n < length; ++n)
            {
                const float v = n > allpassLength ? loop[static_cast<size_t> (n - allpassLength - 1)] : 0.0f;
                loop[static_cast<size_t> (n)] = taps[static_cast<size_t> (n)] + g * v;
                expected[static_cast<size_t> (n)] = v - g * loop[static_cast<size_t> (n)];
            }

            // As when a session restores another size: the unit is cleared at
            // one size, and the new one arrives before any sound.
            er.setupBlock (c.space, 1.0f);
            er.clear();
            er.setupBlock (c.space, c.size);
            double error = 0.0;
            for (int n = 0; n < length; ++n)
            {
                const float x = n == 0 ? 1.0f : 0.0f;
                float out[2];
                er.process (s == 0 ? x : 0.0f, s == 1 ? x : 0.0f, out[0], out[1]);
                error = std::max (error, static_cast<double> (std::abs (out[s] - expected[static_cast<size_t> (n)])));
            }
            EXPECT_LT (error, 1e-6) << "side " << s;
        }
    }
}

} // namespace
} // namespace nimb::dsp

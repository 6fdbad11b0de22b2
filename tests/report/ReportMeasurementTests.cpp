// The report's own measuring instruments, checked where a slip would quietly
// skew its figures: the dense-grid loop gain of a shelf cascade and the level
// envelope that times the multitap's window.

#include "report/CascadeResponse.h"
#include "report/LevelEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace nimb;

TEST (CascadeResponse, DenseGridMaximumLiesBetweenTheExactEndsAndTheSolversBound)
{
    using Cascade = dsp::ShelfCascade<6>;
    // Five shelf gains and the overall gain, in dB.
    const Cascade::Solution solutions[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -3.0f },    // plain gain
        { 6.0f, 0.0f, 0.0f, 0.0f, 0.0f, -8.0f },    // lows boosted: the peak sits at DC
        { 0.0f, 0.0f, 0.0f, 0.0f, -6.0f, -0.5f },   // highs cut: the peak sits low
        { -4.0f, 2.0f, -3.0f, 3.0f, -2.0f, -1.0f }, // alternating: peaks between the ends
    };

    for (const double rate : { 44100.0, 96000.0 })
        for (const auto& solution : solutions)
        {
            Cascade cascade;
            cascade.prepare (rate);
            cascade.applySolution (solution);
            const report::DenseFrequencyGrid grid (rate);
            const double largest = grid.largestGainDb (cascade);

            // Exact squared magnitude at DC (s = 0) and Nyquist (s = 2) from the solution itself.
            const auto polys = cascade.powerPolys (solution);
            double dc = 1.0, nyquist = 1.0;
            for (const auto& shelf : polys.shelves)
            {
                dc *= shelf.powerAt (0.0);
                nyquist *= shelf.powerAt (2.0);
            }
            const double endsDb = 10.0 * std::log10 (std::max (dc, nyquist)) + polys.overallDb;

            SCOPED_TRACE (testing::Message() << rate << " Hz, overall " << solution.back() << " dB");
            EXPECT_GE (largest, endsDb - 0.01);
            EXPECT_LE (largest, cascade.wholeRangeBoundDb (solution) + 0.01);
        }
}

TEST (LevelEnvelope, FindsWhereABurstPeaksAndWhereItEnds)
{
    const double rate = 48000.0;
    std::mt19937 random (5);
    std::normal_distribution<float> noise (0.0f, 1.0f);

    // 0.2 s quiet, 0.1 s loud, 0.3 s at -20 dB, then silence: the loud part
    // peaks, the -20 dB part lies within 40 dB but not within 10 dB.
    std::vector<float> signal (static_cast<std::size_t> (1.0 * rate), 0.0f);
    const auto fill = [&] (double from, double to, float gain) {
        for (auto i = static_cast<std::size_t> (from * rate); i < static_cast<std::size_t> (to * rate); ++i)
            signal[i] = gain * noise (random);
    };
    fill (0.0, 0.2, 0.001f);
    fill (0.2, 0.3, 1.0f);
    fill (0.3, 0.6, 0.1f);

    const auto envelope = report::LevelEnvelope::of (signal, rate);
    ASSERT_TRUE (envelope.loudestSeconds().has_value());
    EXPECT_GT (*envelope.loudestSeconds(), 0.2);
    EXPECT_LT (*envelope.loudestSeconds(), 0.3);
    EXPECT_NEAR (*envelope.lastWithin (40.0), 0.6, 0.005);
    EXPECT_NEAR (*envelope.lastWithin (10.0), 0.3, 0.005);
}

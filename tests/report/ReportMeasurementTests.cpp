// The report's own measuring instruments, checked where a slip would quietly
// skew its figures: the dense-grid loop gain of a shelf cascade, the level
// envelope that times the multitap's window, and the tail measures set beside
// a peer (echo density build-up, low-frequency correlation, colouration).

#include "report/CascadeResponse.h"
#include "report/LevelEnvelope.h"
#include "report/TailMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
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

namespace
{
std::vector<float> gaussianNoise (std::size_t length, unsigned seed, float gain = 1.0f)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, gain);
    std::vector<float> signal (length);
    for (auto& x : signal)
        x = noise (random);
    return signal;
}

void addSine (std::vector<float>& signal, double hz, double amplitude, double rate)
{
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] += static_cast<float> (amplitude * std::sin (2.0 * 3.141592653589793 * hz * double (i) / rate));
}
} // namespace

TEST (EchoDensityBuildUp, NoiseAtOnceSparseClicksNeverAndAResidueBeforeTheOnsetDoesNotCount)
{
    const double rate = 48000.0;
    const auto samples = static_cast<std::size_t> (0.5 * rate);

    auto clicks = std::vector<float> (samples, 0.0f);
    for (std::size_t i = 0; i < samples; i += 240) // one click every 5 ms
        clicks[i] = 1.0f;

    // 100 ms of a residue 62 dB down (an earlier tail), then noise: only the
    // noise sounds. Its first sample is the last but one of a 20 ms window
    // (they start every 1 ms); under the density's Hann weights that window
    // is still all residue, so it must not count as sounding either.
    auto lateOnset = gaussianNoise (samples, 5, 8.0e-4f);
    const auto loud = gaussianNoise (samples, 4);
    for (auto i = static_cast<std::size_t> (0.1 * rate); i < samples; ++i)
        lateOnset[i] = loud[i];
    lateOnset[4798] = 1.0f;

    const struct
    {
        const char* name;
        std::vector<float> signal;
        std::optional<double> expected; // seconds
    } cases[] = {
        { "white noise", gaussianNoise (samples, 2), 0.01 },
        { "clicks every 5 ms", clicks, std::nullopt },
        { "noise after a residue", lateOnset, 0.1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reached = report::echoDensityBuildUp (c.signal, rate);
        ASSERT_EQ (reached.has_value(), c.expected.has_value());
        if (c.expected)
        {
            EXPECT_NEAR (*reached, *c.expected, 0.006);
        }
    }
}

TEST (BandCorrelation, OneForTwinsZeroForStrangersAndOnlyTheBandCounts)
{
    const double rate = 48000.0;
    const std::size_t samples = 96000;
    const auto shared = gaussianNoise (samples, 7);

    // Identical broadband noise plus a 125 Hz tone in opposite phase: alike
    // overall (correlation +0.33), opposed in the band.
    auto opposedLeft = shared, opposedRight = shared;
    addSine (opposedLeft, 125.0, 1.0, rate);
    addSine (opposedRight, 125.0, -1.0, rate);

    const struct
    {
        const char* name;
        std::vector<float> left, right;
        double expected, tolerance;
    } cases[] = {
        { "identical", shared, shared, 1.0, 1.0e-9 },
        { "independent noise", gaussianNoise (samples, 8), gaussianNoise (samples, 9), 0.0, 0.05 },
        { "opposed in the band only", opposedLeft, opposedRight, -1.0, 0.05 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (report::bandCorrelation ({ c.left }, { c.right }, rate, 125.0, 4800), c.expected, c.tolerance);
    }
}

TEST (TailColouration, FindsAToneOverNoiseAndTellsWhetherItRecurs)
{
    const double rate = 48000.0;
    const std::size_t samples = 57600; // the late tail's 1.2 s
    // Each tone sits on a bin of the 8192-point frames and lifts it about 6 dB
    // over the noise's.
    const double toneAmplitude = 0.05;
    const double binHz = rate / 8192.0;
    const double low = 168 * binHz, middle = 678 * binHz, high = 1758 * binHz; // about 984 Hz, 3.97 and 10.3 kHz

    const auto tails = [&] (const std::vector<double>& tonesHz) {
        std::vector<std::vector<float>> out;
        for (unsigned seed = 0; seed < 16; ++seed)
        {
            auto tail = gaussianNoise (samples, 100 + seed);
            for (const double hz : tonesHz)
                addSine (tail, hz, toneAmplitude, rate);
            out.push_back (std::move (tail));
        }
        return out;
    };

    const auto plain = report::measureColouration (tails ({}), rate);
    EXPECT_LT (plain.largest.heightDb, 2.0);

    const auto single = report::measureColouration (tails ({ low }), rate);
    EXPECT_NEAR (single.largest.frequencyHz, low, 1.0);
    EXPECT_GT (single.largest.heightDb, 4.0);
    EXPECT_FALSE (single.recurs());

    const auto series = report::measureColouration (tails ({ low, middle, high }), rate);
    ASSERT_EQ (series.recurrences.size(), 2u);
    std::vector<double> found { series.largest.frequencyHz, series.recurrences[0].frequencyHz,
                                series.recurrences[1].frequencyHz };
    std::sort (found.begin(), found.end());
    EXPECT_NEAR (found[0], low, 1.0);
    EXPECT_NEAR (found[1], middle, 1.0);
    EXPECT_NEAR (found[2], high, 1.0);
}

namespace
{
// Decaying noise, fresh for every look, optionally through a fixed comb.
std::vector<std::vector<float>> noiseLooks (int looks, int combDelay, unsigned seed)
{
    constexpr double rate = 48000.0;
    std::mt19937 random (seed);
    std::normal_distribution<float> noise;
    std::vector<std::vector<float>> out;
    for (int l = 0; l < looks; ++l)
    {
        std::vector<float> look ((std::size_t) (1.3 * rate));
        for (std::size_t n = 0; n < look.size(); ++n)
        {
            float x = noise (random) * (float) std::exp (-6.9 * double (n) / rate);
            if (combDelay > 0 && n >= (std::size_t) combDelay)
                x += 0.85f * look[n - (std::size_t) combDelay];
            look[n] = x;
        }
        out.push_back (std::move (look));
    }
    return out;
}
} // namespace

// Noise reshuffles its fine structure between any two windows; a fixed comb
// keeps its peaks. Gaussian noise's residual spread is about 5.5 dB.
TEST (ModeRecurrence, ZeroForFreshNoiseHighForAFixedCombAndNoiseHasItsSpread)
{
    const auto noise = report::measureModeRecurrence (noiseLooks (16, 0, 3u), 48000.0);
    EXPECT_NEAR (noise.persistence, 0.0, 2.0 * report::kChanceModePersistence);
    EXPECT_NEAR (noise.residualColourationDb, 5.6, 0.5);

    const auto comb = report::measureModeRecurrence (noiseLooks (16, 97, 4u), 48000.0);
    EXPECT_GT (comb.persistence, 0.4);
    EXPECT_GT (comb.residualColourationDb, noise.residualColourationDb + 1.0);
}

/*
 * Tests the regeneration layer on its own and in the tank's loop. A sine whose period divides the
 * grain span is shifted by each interval, and its spectrum is measured with an in-place FFT and
 * parabolic peak refinement to check pitch, level and leakage. Two `FdnTank`s on space 7 then take
 * the same noise burst, one with full send and feedback and one with both at zero, to show that
 * the layer changes the output and that the tail keeps falling over 150 s.
 */
#include "engine/spaces/FdnTank.h"
#include "engine/spaces/RegenerationLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace nimb::dsp
{
namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.141592653589793;
constexpr int kNimb = 7;

// Iterative radix-2 transform, unnormalised, with a negative exponent; the size must be a power of
// two (here 2^17).
void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // `j` holds `i` bit-reversed and is advanced by a reversed increment: set bits are cleared
    // from the top, then the first clear one is set. For n = 8, i = 1, 2, 3 give j = 4, 2, 6. The
    // `i < j` test swaps each pair only once.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> step = std::polar (1.0, -2.0 * kPi / static_cast<double> (len));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k, w *= step)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Hann-windowed magnitude spectrum in dB.
std::vector<double> spectrumDb (const std::vector<float>& x)
{
    // A periodic Hann window keeps leakage from the strong lines from masking the weaker ones or
    // the leak check.
    std::vector<std::complex<double>> a (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        a[i] = x[i] * (0.5 - 0.5 * std::cos (2.0 * kPi * static_cast<double> (i) / static_cast<double> (x.size())));
    fft (a);
    // Only bins below Nyquist are kept; the 1e-12 keeps the logarithm finite on an empty bin.
    std::vector<double> db (x.size() / 2);
    for (size_t i = 0; i < db.size(); ++i)
        db[i] = 20.0 * std::log10 (std::abs (a[i]) + 1e-12);
    return db;
}

struct Peak
{
    double hz, db;
};

// Largest bin in [loHz, hiHz], refined by a parabola through its neighbours.
Peak peakBetween (const std::vector<double>& db, double loHz, double hiHz, double binHz)
{
    // The neighbours `best - 1` and `best + 1` must exist, so the range must start at least one
    // bin above 0 and end below the last bin.
    size_t best = static_cast<size_t> (loHz / binHz);
    for (size_t i = best; i <= static_cast<size_t> (hiHz / binHz); ++i)
        if (db[i] > db[best])
            best = i;
    const double a = db[best - 1], b = db[best], c = db[best + 1];
    // This is the vertex of the parabola through the three bins, in bins from `best`, and lies
    // within ±0.5 when `best` is a local maximum; the height correction is (a − c)·offset/4.
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return { (static_cast<double> (best) + offset) * binHz, b - 0.25 * (a - c) * offset };
}

double cents (double ratio) { return 1200.0 * std::log2 (ratio); }

TEST (RegenerationLayer, ShiftsASineByEachInterval)
{
    struct Case
    {
        int interval;
        std::vector<double> ratios;
    };
    // Expected output ratios per interval: 0 is an octave up, 1 a fifth, 2 the octave and twelfth
    // together, 3 an octave down, and 4 a pair at ±15 cents.
    const Case cases[] = {
        { 0, { 2.0 } },       { 1, { 1.5 } },     { 2, { 2.0, 3.0 } }, { 3, { 0.5 } },
        { 4, { std::pow (2.0, 15.0 / 1200.0), std::pow (2.0, -15.0 / 1200.0) } },
    };
    // A grain restarts one grain span (80 ms less a few samples) further
    // back; an input whose period divides that span restarts in phase, so
    // the shifted sine is pure instead of smeared over lines spaced by the
    // grain rate.
    const double grainSpan = 0.08 * kRate - 6.0;
    // Here the span is 3834 samples, so f0 = 48 · 48000 / 3834 ≈ 600.94 Hz and 48 periods fit it
    // exactly.
    const double f0 = 48.0 * kRate / grainSpan;
    // This gives 2^17 samples (about 2.7 s) and bins of about 0.366 Hz. The 0.5-cent check at 1202
    // Hz means about 0.35 Hz, finer than a bin, hence the parabolic refinement.
    const size_t n = 1 << 17;
    const double binHz = kRate / static_cast<double> (n);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "interval " << c.interval);
        RegenerationLayer layer;
        layer.prepare (kRate);
        RegenerationLayer::Settings settings;
        settings.active = true;
        settings.send = 1.0f;
        settings.interval = c.interval;
        layer.update (settings);

        std::vector<float> out;
        // The first 24000 samples (0.5 s) are run but not measured.
        for (size_t i = 0; i < n + 24000; ++i)
        {
            const float y = layer.process (static_cast<float> (0.5 * std::sin (2.0 * kPi * f0 * static_cast<double> (i) / kRate)));
            if (i >= 24000)
                out.push_back (y);
        }

        const auto db = spectrumDb (out);
        const Peak strongest = peakBetween (db, 50.0, 10000.0, binHz);
        bool strongestIsAnInterval = false;
        for (double ratio : c.ratios)
        {
            const double expected = f0 * ratio;
            // Each search spans ±0.4 % (about ±7 cents) around the expected line.
            const Peak p = peakBetween (db, expected * 0.996, expected * 1.004, binHz);
            EXPECT_NEAR (cents (p.hz / expected), 0.0, 0.5) << "ratio " << ratio << " measured " << p.hz / f0;
            EXPECT_GT (p.db, strongest.db - 6.0) << "ratio " << ratio << " is too weak";
            strongestIsAnInterval = strongestIsAnInterval || std::abs (cents (strongest.hz / expected)) < 5.0;
        }
        EXPECT_TRUE (strongestIsAnInterval) << "strongest component at " << strongest.hz << " Hz";
        // The ±15-cent pair of interval 4 lies within f0 ±1 %, so the leak check would find the
        // pair itself.
        if (c.interval != 4)
        {
            EXPECT_LT (peakBetween (db, f0 * 0.99, f0 * 1.01, binHz).db, strongest.db - 20.0) << "unshifted input leaks";
        }
    }
}

// The loop through the Nimb tank at full send and feedback, with a tilted
// tone or a very long tail, used to climb tens of dB above the input after
// a minute or two. The tail must keep falling instead.
TEST (RegenerationLayer, FullRegenerationNeverClimbs)
{
    struct Case
    {
        float tone, decaySeconds;
        int interval;
    };
    const Case cases[] = { { -1.0f, 60.0f, 4 }, { -0.5f, 60.0f, 4 }, { 0.0f, 240.0f, 4 }, { 1.0f, 240.0f, 0 } };
    constexpr int block = 256;
    const int window = static_cast<int> (5.0 * kRate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "tone " << c.tone << " decay " << c.decaySeconds << " interval " << c.interval);
        TankControl control;
        control.bandDecay.fill (c.decaySeconds);
        control.regeneration.active = true;
        control.regeneration.send = 1.0f;
        control.regeneration.feedback = 1.0f;
        control.regeneration.tone = c.tone;
        control.regeneration.interval = c.interval;

        // Two tanks fed the same burst: one with the layer, one without it.
        auto tank = std::make_unique<FdnTank>();
        auto plain = std::make_unique<FdnTank>();
        for (auto* t : { tank.get(), plain.get() })
        {
            t->prepare (kRate, block);
            t->setSpace (kNimb);
        }
        auto plainControl = control;
        // The plain tank keeps the layer active with send and feedback at zero, so only the
        // regeneration differs.
        plainControl.regeneration.send = plainControl.regeneration.feedback = 0.0f;

        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        std::vector<double> windowDb;
        double energy = 0.0, difference = 0.0;
        long n = 0;
        const long total = static_cast<long> (150.0 * kRate);
        while (n < total)
        {
            tank->update (control);
            plain->update (plainControl);
            for (int i = 0; i < block; ++i, ++n)
            {
                // The burst is 0.5 s of noise, followed by 149.5 s of silence.
                const float x = n < static_cast<long> (kRate / 2) ? noise (rng) : 0.0f;
                float l, r, pl, pr;
                tank->processSample (x, x, l, r);
                // The plain tank is compared only over the first second; a difference above 1e-3
                // shows that the layer reaches the lines.
                if (n < static_cast<long> (kRate))
                {
                    plain->processSample (x, x, pl, pr);
                    difference = std::max (difference, static_cast<double> (std::abs (l - pl)));
                }
                energy += 0.5 * (static_cast<double> (l) * l + static_cast<double> (r) * r);
                // Windows are 240000 samples. The 150 s total gives 30 windows, and since it is a
                // whole number of 256-sample blocks, the last window is complete.
                if ((n + 1) % window == 0)
                {
                    windowDb.push_back (10.0 * std::log10 (energy / window + 1e-30));
                    energy = 0.0;
                }
            }
        }

        ASSERT_GT (difference, 1e-3) << "the regeneration layer does not reach the tank's lines";
        EXPECT_EQ (tank->nonFiniteResetCount(), 0);
        // From 20 s on the tail may swell a little where stacked intervals
        // meet the tank's modes, but never rises above where it was.
        const double reference = windowDb[4];
        const auto loudest = std::max_element (windowDb.begin() + 5, windowDb.end());
        // The reported time, 5 × (index + 1), is the end of the loudest window in seconds.
        EXPECT_LT (*loudest, reference + 3.0) << "climbing at " << 5 * (loudest - windowDb.begin() + 1) << " s";
        EXPECT_LT (windowDb.back(), reference - 10.0);
    }
}

} // namespace
} // namespace nimb::dsp

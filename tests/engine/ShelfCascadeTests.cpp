#include "CascadeProbe.h"
#include "engine/decay/ShelfCascade.h"
#include "engine/primitives/OnePoleGlide.h"
#include "engine/spaces/SpaceTunings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>

namespace nimb::dsp
{
namespace
{
using Cascade = ShelfCascade<6>;
using testing::CascadeProbe;

// Per-pass targets the way a tank line asks for them: -60 dB over the decay
// time, spread over the passes of a loop of the given length.
Cascade::BandGains passTargets (double loopSeconds, double decaySeconds, const std::array<double, 6>& ratios)
{
    Cascade::BandGains t;
    for (int j = 0; j < 6; ++j)
        t[j] = static_cast<float> (-60.0 * loopSeconds / (decaySeconds * ratios[j]));
    return t;
}

// A band may ring up to 1.5 times longer than it or a neighbour asks, or
// as long as the loudest band.
double allowedLevelDb (const Cascade::BandGains& t, int band)
{
    const float loudest = std::max (*std::max_element (t.begin(), t.end()), -1000.0f);
    const auto j = static_cast<size_t> (band);
    float nearest = t[j];
    if (j > 0)
        nearest = std::max (nearest, t[j - 1]);
    if (j + 1 < t.size())
        nearest = std::max (nearest, t[j + 1]);
    return std::max (static_cast<double> (nearest) / 1.5, static_cast<double> (loudest));
}

struct RandomRequests
{
    explicit RandomRequests (unsigned seed) : rng (seed) {}

    double logUniform (double lo, double hi)
    {
        return lo * std::pow (hi / lo, std::uniform_real_distribution<double> (0.0, 1.0) (rng));
    }

    // Loop lengths of the Hall, Cathedral and Room lines at sizes 50 to 200 %,
    // allpass included; ratios mostly random, sometimes pinned to the extremes
    // so that 24 dB steps between neighbouring bands come up often.
    Cascade::BandGains next()
    {
        static constexpr int spaces[3] = { 0, 5, 3 };
        const auto& tuning = spaceTunings[static_cast<size_t> (spaces[rng() % 3])];
        const int line = static_cast<int> (rng() % 8);
        const double size = std::uniform_real_distribution<double> (0.5, 2.0) (rng);
        const double loop = (tuning.delayMs[line] * size + tuning.allpassMs[line]) * 0.001;

        std::array<double, 6> ratios;
        for (auto& r : ratios)
        {
            const auto pick = rng() % 6;
            r = pick == 0 ? 0.25 : pick == 1 ? 4.0 : logUniform (0.25, 4.0);
        }
        return passTargets (loop, logUniform (0.1, 60.0), ratios);
    }

    std::mt19937 rng;
};

TEST (ShelfCascade, EveryAcceptedSolutionIsSafeAndItsBoundsHold)
{
    const double rates[] = { 16000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int requestsPerRate = 800;

    double worstDb = -1e9;
    int results[4] = {};
    for (double rate : rates)
    {
        SCOPED_TRACE (rate);
        Cascade solver, applied;
        solver.prepare (rate);
        applied.prepare (rate);
        const CascadeProbe probe (rate);
        RandomRequests requests (static_cast<unsigned> (rate));
        std::vector<double> power;

        for (int n = 0; n < requestsPerRate; ++n)
        {
            const auto targets = requests.next();
            Cascade::Solution x {};
            const int result = solver.solveDb (targets, x, n % 3 != 0);
            ++results[result];
            if (result == Cascade::notProven)
                continue;

            applied.applySolution (x);
            probe.power (applied, power);
            const double peakDb = CascadeProbe::toDb (*std::max_element (power.begin(), power.end()));
            worstDb = std::max (worstDb, peakDb);
            ASSERT_LT (peakDb, 0.0) << "request " << n << " result " << result;

            const auto polys = solver.powerPolys (x);
            const double gainDb = polys.overallDb;
            for (int i = 0; i < Cascade::kProbePoints - 1; ++i)
            {
                const double sa = solver.probeS (i), sb = solver.probeS (i + 1);
                ASSERT_GE (CascadeProbe::toDb (Cascade::upperPowerOver (polys, sa, sb) * 1.0001) + gainDb,
                           probe.maxDbBetween (power, sa, sb))
                    << "fine interval " << i << ", request " << n;
            }

            Cascade::BandLevels coarse, fine;
            solver.bandBoundsDb (polys, false, coarse, nullptr);
            solver.bandBoundsDb (polys, true, fine, nullptr);
            for (int j = 0; j < 6; ++j)
            {
                const double bandMax = probe.maxDbBetween (power, solver.probeS (4 * j), solver.probeS (4 * j + 4));
                ASSERT_GE (coarse[j], bandMax) << "band " << j << ", request " << n;
                ASSERT_GE (fine[j], bandMax) << "band " << j << ", request " << n;
                if (result == Cascade::solved || result == Cascade::closestReachable)
                {
                    // A fit that meets the loudest band exactly sits on its
                    // limit; the probe's own rounding may put it a hair above.
                    ASSERT_LE (bandMax, allowedLevelDb (targets, j) + 1.0e-6) << "band " << j << ", request " << n;
                }
            }
        }
    }

    std::cout << "[ measured ] worst applied magnitude " << worstDb << " dB; results solved/fallback/unproven "
              << results[0] << "/" << results[1] << "/" << results[2] << ", closest reachable " << results[3] << "\n";
    EXPECT_GT (results[Cascade::solved] + results[Cascade::closestReachable], results[Cascade::solvedWithFallback]);
}

TEST (ShelfLanes, NewSectionsWaitForTheGainInsteadOfCuttingIt)
{
    // Each solve hands a lane new sections and the largest overall gain they
    // are proven safe with. The gain must never run above that while they
    // run, and it must only ever glide: cut at once, it stepped every line.
    constexpr double rate = 48000.0;
    const float glide = onePoleGlide (0.002, rate);
    Cascade solver;
    solver.prepare (rate);
    RandomRequests requests (7u);
    ShelfLanes<8> lanes;
    lanes.setGainGlide (glide);
    float runningSafeGain = 1.0f; // the sections a lane starts with pass everything
    int waited = 0;
    for (int n = 0; n < 400; ++n)
    {
        Cascade::Solution x {};
        if (solver.solveDb (requests.next(), x, true) == Cascade::notProven)
            continue;
        Cascade cascade;
        cascade.prepare (rate);
        cascade.applySolution (x);
        const double headroomDb = -cascade.wholeRangeBoundDb (x);
        const float safeGain = cascade.overallLinearGain() * (headroomDb > 0.0 ? std::pow (10.0f, static_cast<float> (headroomDb) / 20.0f) : 1.0f);

        const float gainBefore = lanes.gain[0];
        lanes.load (0, cascade, safeGain);
        ASSERT_EQ (lanes.gain[0], gainBefore) << "load " << n;
        waited += lanes.waiting[0] ? 1 : 0;
        for (int step = 0; step < 3; ++step)
        {
            if (! lanes.waiting[0])
                runningSafeGain = safeGain;
            for (int i = 0; i < 64; ++i)
            {
                (void) lanes.process (lanes::splat (0.1f));
                ASSERT_LE (lanes.gain[0], runningSafeGain * 1.000001f) << "load " << n << ", step " << step;
            }
            lanes.startWaitingSections();
        }
    }
    // Raised losses must have come up often enough for the waiting to count.
    EXPECT_GT (waited, 40);
}

// A contour with dips beside lifts has no headroom above its overall gain,
// so its sections wait until the gain has glided all the way down. A float
// glide stalls a few units in the last place above its target; the
// sections waited for ever and the line kept its old contour at the new
// gain (a Hall asked for 1.3, 0.7, 1, 1.5, 0.8, 0.5 after a flat start
// decayed 23 to 39 % short in its middle bands).
TEST (ShelfLanes, SectionsWaitingForTheGainStartOnceItHasGlidedDown)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Cascade cascade;
        cascade.prepare (rate);
        cascade.applySolution ({ 1.05f, -0.76f, -0.52f, 0.85f, 0.90f, -4.7f });
        ShelfLanes<8> lanes;
        lanes.setGainGlide (onePoleGlide (0.002, rate));
        for (int k = 0; k < 8; ++k)
            lanes.load (k, cascade, cascade.overallLinearGain()); // no headroom
        ASSERT_TRUE (lanes.waiting[0]) << rate;

        const int controlStep = static_cast<int> (rate / 375.0);
        for (int n = 0; n < static_cast<int> (rate) / controlStep; ++n)
        {
            for (int i = 0; i < controlStep; ++i)
                (void) lanes.process (lanes::splat (0.0f));
            lanes.startWaitingSections();
        }
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_FALSE (lanes.waiting[k]) << rate << " Hz, lane " << k;
            EXPECT_EQ (lanes.b0[0][k], cascade.section (0).b0) << rate << " Hz, lane " << k;
            EXPECT_LE (lanes.gain[k], cascade.overallLinearGain()) << rate << " Hz, lane " << k;
        }
    }
}

// The lanes must filter as the cascade they were loaded from does, every
// section of it: the network's cascades split their inner shelves into two
// sections each, the plate's do not, and a bank that ran a section count of
// its own dropped three of the network's sections (its node tests came out
// far from their requests).
TEST (ShelfLanes, FilterEverySectionOfTheCascadeTheyWereLoadedFrom)
{
    const Cascade::Solution contour { 4.0f, -6.0f, 5.0f, -3.0f, 2.0f, -2.5f };
    for (const bool split : { true, false })
    {
        Cascade cascade;
        cascade.prepare (48000.0, split);
        cascade.applySolution (contour);
        ASSERT_EQ (cascade.sectionCount(), split ? 8 : 5);

        // The largest difference between the cascade and the bank's first
        // lane over noise; laneOf (x) filters one sample through the bank.
        const auto worstDifference = [&cascade] (auto& lanes, auto&& laneOf) {
            lanes.setGainGlide (1.0f);
            for (int k = 0; k < (int) std::size (lanes.gain); ++k)
                lanes.load (k, cascade, cascade.overallLinearGain());
            lanes.clear(); // nothing sounds yet: the sections start at once
            std::mt19937 random (3);
            std::normal_distribution<float> noise (0.0f, 0.3f);
            double worst = 0.0;
            for (int n = 0; n < 4000; ++n)
            {
                const float x = noise (random);
                const float expected = cascade.processSample (x);
                worst = std::max (worst, (double) std::abs (laneOf (x) - expected));
            }
            return worst;
        };
        double worst = 0.0;
        if (split)
        {
            ShelfLanes<8> lanes;
            worst = worstDifference (lanes, [&lanes] (float x) { return lanes.process (lanes::splat (x))[0]; });
        }
        else
        {
            ShelfLanes<4> lanes;
            worst = worstDifference (lanes, [&lanes] (float x) {
                float out[4] = { x, x, x, x };
                lanes.process (out);
                return out[0];
            });
        }
        EXPECT_LT (worst, 1.0e-4) << (split ? "split" : "one section per shelf");
    }
}

// The fit balances errors of decay time, not of dB: a short loop's per-pass
// losses are a few tenths of a dB, where a fixed 0.05 dB tolerance let a
// node's decay miss by 12 % and still call the fit solved. A fit that
// stalls short of a request reports the miss and is never called solved.
TEST (ShelfCascade, FitsEveryLoopLengthToItsDecayTimesAndReportsWhatItMisses)
{
    const std::array<double, 6> scoop { 1.3, 0.7, 1.0, 1.5, 0.8, 0.5 };
    const std::array<double, 6> alternating { 0.25, 4.0, 0.25, 4.0, 0.25, 4.0 };
    const struct
    {
        double rate, loopSamples, decay;
        const std::array<double, 6>& ratios;
        bool reachable;
    } cases[] = {
        { 48000.0, 100.0, 2.5, scoop, true },  { 48000.0, 300.0, 2.5, scoop, true },
        { 48000.0, 700.0, 2.5, scoop, true },  { 48000.0, 2400.0, 2.5, scoop, true },
        { 192000.0, 1200.0, 2.5, scoop, true }, { 44100.0, 15000.0, 2.5, scoop, true },
        { 48000.0, 200.0, 0.3, alternating, true },
        // A sixteenfold step between every pair of neighbouring nodes needs
        // shelves steeper than second order: beyond reach.
        { 48000.0, 2400.0, 0.3, alternating, false },
    };
    for (const auto& c : cases)
    {
        Cascade cascade;
        cascade.prepare (c.rate);
        const auto targets = passTargets (c.loopSamples / c.rate, c.decay, c.ratios);
        Cascade::Solution x {};
        float miss = -1.0f;
        const auto result = cascade.solveDb (targets, x, true, &miss);
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, loop " << c.loopSamples << ", result " << result << ", miss " << miss);
        EXPECT_NEAR (miss, cascade.worstHeardMiss (targets, x), 1.0e-6f);
        if (c.reachable)
        {
            EXPECT_EQ (result, Cascade::solved);
            EXPECT_LT (miss, Cascade::kFitTolerance);
        }
        else
        {
            EXPECT_NE (result, Cascade::solved);
            EXPECT_GT (miss, Cascade::kFitTolerance);
        }
    }
}

// Safety alone would accept a cascade that kills everything; the fit has to
// meet the request where five shelves can.
TEST (ShelfCascade, FitsSmoothContoursAtTheBandCentres)
{
    struct Case
    {
        double decay;
        std::array<double, 6> ratios;
    };
    const Case cases[] = {
        { 2.0, { 1, 1, 1, 1, 1, 1 } },
        { 3.0, { 1.6, 1.3, 1, 0.8, 0.6, 0.45 } }, // darkening hall
        { 1.2, { 0.6, 0.8, 1, 1.2, 1.3, 1.4 } },  // bright room
        { 8.0, { 2.0, 1.5, 1, 1, 0.7, 0.5 } },
        { 1.0, { 1, 1, 1, 0.5, 0.5, 0.5 } },
    };
    const double bandCentreHz[6] = { 63.291142, 244.94897, 692.82031, 2049.3901, 5291.5024, 18960.0 };

    for (double rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            Cascade cascade;
            cascade.prepare (rate);
            const auto targets = passTargets (0.2, c.decay, c.ratios);
            Cascade::Solution x {};
            ASSERT_EQ (cascade.solveDb (targets, x, true), Cascade::solved);
            cascade.applySolution (x);

            // A node may give a little where its band's response slopes,
            // so that the band as a whole decays as asked.
            for (int j = 0; j < 6; ++j)
            {
                const double w = 2.0 * 3.14159265358979 * std::min (bandCentreHz[j], 0.47 * rate) / rate;
                const double power = CascadeProbe::powerAt (cascade, w);
                EXPECT_NEAR (CascadeProbe::toDb (power), targets[j], 0.015 * std::abs (targets[j])) << "band " << j << " decay " << c.decay;
            }
        }
}

TEST (ShelfCascade, FlatRequestIsMetByTheOverallGainAlone)
{
    for (float t : { -0.01f, -0.5f, -6.0f, -60.0f })
    {
        Cascade cascade;
        cascade.prepare (48000.0);
        Cascade::Solution x {};
        ASSERT_EQ (cascade.solveDb ({ t, t, t, t, t, t }, x, false), Cascade::solved) << t;
        for (int e = 0; e < 5; ++e)
            EXPECT_EQ (x[e], 0.0f);
        EXPECT_EQ (x[5], t);
    }
}

TEST (ShelfCascade, RingsTooLongReportsUnsafeSolutions)
{
    struct Case
    {
        const char* what;
        Cascade::BandGains targets;
        Cascade::Solution solution;
        bool rings;
    };
    const Case cases[] = {
        { "bass shelf lifts the lows above unity whatever the targets",
          { -0.001f, -0.001f, -0.001f, -0.001f, -0.001f, -0.001f }, { 3, 0, 0, 0, 0, -1 }, true },
        { "overall gain of exactly 0 dB never decays", { -0.1f, -0.1f, -0.1f, -0.1f, -0.1f, -0.1f }, { 0, 0, 0, 0, 0, 0 }, true },
        { "every band decays twice as long as asked", { -10, -10, -10, -10, -10, -10 }, { 0, 0, 0, 0, 0, -5 }, true },
        { "treble louder than the loudest target", { -10, -10, -10, -20, -20, -20 }, { 0, 0, -5, 0, 0, -5 }, true },
        { "exact request", { -10, -10, -10, -10, -10, -10 }, { 0, 0, 0, 0, 0, -10 }, false },
        { "within 1.5 times the asked decay", { -12, -12, -12, -12, -12, -12 }, { 0, 0, 0, 0, 0, -8.5f }, false },
        { "a quiet band may reach the loudest band's level", { -1, -1, -1, -30, -30, -30 }, { 0, 0, 0, 0, 0, -1.2f }, false },
    };
    Cascade cascade;
    cascade.prepare (48000.0);
    for (const auto& c : cases)
        EXPECT_EQ (cascade.ringsTooLong (c.targets, c.solution), c.rings) << c.what;
}

TEST (ShelfCascade, GlideCutBringsAnOvershootingMixtureDownToTheSolvedPeak)
{
    // Where the mixture overshoots unity, the cut brings its peak down to the
    // solved contour's own peak (a thousandth of a dB under unity at most);
    // a mixture already under unity is left alone.
    struct Case
    {
        Cascade::Solution applied, solved;
        bool cuts;
    };
    const Case cases[] = {
        { { 0, 0, 0, 0, 6, -3 }, { 0, 0, 0, 0, 0, -2 }, true },
        { { 0, 0, 0, 12, 0, -11.9f }, { 0, 0, 0, 0, 0, -0.0001f }, true },
        { { -20, 10, 0, 4, 0, -3 }, { 0, 0, 0, 0, 3, -6 }, true },
        { { 0, 0, 0, 0, 0, -1 }, { 0, 0, 0, 0, 0, -4 }, false },
        { { 6, -6, 6, -6, 0, -7 }, { 0, 0, 0, 0, 0, -1 }, false },
    };
    Cascade cascade;
    cascade.prepare (48000.0);
    const CascadeProbe probe (48000.0);
    for (const auto& c : cases)
    {
        cascade.applySolution (c.solved);
        const double solvedPeak = probe.maxDb (cascade);

        const float cut = cascade.glideCutDb (c.applied, c.solved);
        auto cutSolution = c.applied;
        cutSolution[5] -= cut;
        cascade.applySolution (cutSolution);
        const double peak = probe.maxDb (cascade);
        if (c.cuts)
        {
            EXPECT_GT (cut, 0.0f);
            EXPECT_NEAR (peak, std::min (solvedPeak, -0.001), 0.01);
        }
        else
        {
            EXPECT_EQ (cut, 0.0f);
            EXPECT_LT (peak, 0.0);
        }
    }
}

TEST (ShelfCascade, InvertSolvesRegularSystemsAndZeroesSingularRows)
{
    Cascade::Matrix a {}, inverse {};
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            a[r][c] = u (rng) + (r == c ? 4.0f : 0.0f);
    Cascade::invert (a, inverse);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 6; ++k)
                sum += a[r][k] * inverse[k][c];
            EXPECT_NEAR (sum, r == c ? 1.0f : 0.0f, 1e-5f);
        }

    Cascade::Matrix singular {};
    singular[0][0] = 2.0f;
    singular[1][1] = 3.0f; // rows 2 to 5 all zero
    Cascade::invert (singular, inverse);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
        {
            ASSERT_TRUE (std::isfinite (inverse[r][c]));
            const float expected = (r == c && r == 0) ? 0.5f : (r == c && r == 1) ? 1.0f / 3.0f : 0.0f;
            EXPECT_FLOAT_EQ (inverse[r][c], expected);
        }
}

} // namespace
} // namespace nimb::dsp

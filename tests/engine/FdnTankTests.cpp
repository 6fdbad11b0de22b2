#include "CascadeProbe.h"
#include "engine/spaces/FdnTank.h"

#include <gtest/gtest.h>

#include <complex>

#include <iostream>
#include <memory>
#include <random>
#include <vector>

namespace nimb::dsp
{
namespace
{
using testing::CascadeProbe;

constexpr int kBlock = 256;
constexpr int kHall = 0, kRoom = 3, kAmbience = 4, kCathedral = 5;

TankControl controlWithDecay (float decaySeconds)
{
    TankControl c;
    c.bandDecay.fill (decaySeconds);
    return c;
}

// Drives a tank the way the engine does: one update per block, then samples;
// the freeze ramp is the processor's one-pole ramp that snaps to its target
// once within 1e-4, sampled at block start, and fades the input.
class TankRig
{
public:
    TankRig (double sampleRate, int space) : rate (sampleRate)
    {
        tank->prepare (sampleRate, kBlock);
        tank->setSpace (space);
    }

    void setFreezeTarget (float target) { freezeTarget = target; }
    float freeze() const { return freezeRamp; }

    // Runs whole blocks; `input` gives the dry sample at the running sample index.
    template <typename Input>
    void run (double seconds, TankControl control, Input&& input, std::vector<float>* left = nullptr,
              std::vector<float>* right = nullptr)
    {
        const int blocks = static_cast<int> (seconds * rate / kBlock + 0.5);
        for (int b = 0; b < blocks; ++b)
        {
            control.freeze = freezeRamp;
            tank->update (control);
            for (int i = 0; i < kBlock; ++i, ++position)
            {
                const float gain = 1.0f - freezeRamp;
                float l, r;
                const float x = input (position);
                tank->processSample (x * gain, x * gain, l, r);
                if (left != nullptr)
                    left->push_back (l);
                if (right != nullptr)
                    right->push_back (r);
                advanceFreezeRamp();
            }
        }
    }

    FdnTank& operator*() { return *tank; }
    FdnTank* operator->() { return tank.get(); }

    const double rate;

private:
    void advanceFreezeRamp()
    {
        freezeRamp += (freezeTarget - freezeRamp) * freezeCoefficient;
        if (std::abs (freezeTarget - freezeRamp) < 1e-4f)
            freezeRamp = freezeTarget;
    }

    std::unique_ptr<FdnTank> tank = std::make_unique<FdnTank>();
    float freezeRamp = 0.0f, freezeTarget = 0.0f;
    float freezeCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.05 * rate)));
    long position = 0;
};

auto noise (unsigned seed, float gain = 0.5f)
{
    return [rng = std::mt19937 (seed), gain] (long) mutable
    { return gain * std::uniform_real_distribution<float> (-1.0f, 1.0f) (rng); };
}

auto silence()
{
    return [] (long) { return 0.0f; };
}

double rmsDb (const std::vector<float>& x, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return 10.0 * std::log10 (std::max (sum / static_cast<double> (count), 1e-30));
}

// Decay rate in dB per second from the backward-integrated energy between
// -5 and -25 dB (the early part of the slope, above the noise floor).
double decayRateDbPerSecond (const std::vector<float>& l, const std::vector<float>& r, double rate)
{
    std::vector<double> energy (l.size());
    double tail = 0.0;
    for (size_t i = l.size(); i-- > 0;)
    {
        tail += static_cast<double> (l[i]) * l[i] + static_cast<double> (r[i]) * r[i];
        energy[i] = tail;
    }
    const double total = energy.front();
    double t5 = -1.0, t25 = -1.0;
    for (size_t i = 0; i < energy.size(); ++i)
    {
        const double db = 10.0 * std::log10 (energy[i] / total);
        if (t5 < 0.0 && db <= -5.0)
            t5 = static_cast<double> (i) / rate;
        if (t25 < 0.0 && db <= -25.0)
        {
            t25 = static_cast<double> (i) / rate;
            break;
        }
    }
    return -20.0 / (t25 - t5);
}

TEST (FdnTank, TailDecaysAtTheRequestedRate)
{
    struct Case
    {
        int space;
        float decay;
        float size;
    };
    const Case cases[] = {
        { kHall, 2.0f, 1.0f },      { kHall, 6.0f, 2.0f },      { kRoom, 0.8f, 1.0f },
        { kCathedral, 4.0f, 0.5f }, { kCathedral, 0.3f, 1.0f }, // size shrunk to fit the short decay
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "space " << c.space << " decay " << c.decay << " size " << c.size);
        TankRig rig (48000.0, c.space);
        auto control = controlWithDecay (c.decay);
        control.size = c.size;
        std::vector<float> l, r;
        rig.run (0.1, control, noise (1));
        rig.run (0.6 * c.decay + 0.3, control, silence(), &l, &r);

        const double measured = decayRateDbPerSecond (l, r, rig.rate);
        EXPECT_NEAR (measured, -60.0 / c.decay, 0.15 * 60.0 / c.decay);
    }
}

TEST (FdnTank, FreezeHoldsTheTailAndReleaseResumesTheDecay)
{
    TankRig rig (48000.0, kHall);
    const auto control = controlWithDecay (1.5f);
    rig.run (0.5, control, noise (2));

    rig.setFreezeTarget (1.0f);
    std::vector<float> l;
    rig.run (30.0, control, noise (3), &l);
    const size_t second = 48000;
    const double heldStart = rmsDb (l, 1 * second, second);
    const double heldEnd = rmsDb (l, 29 * second, second);
    EXPECT_GT (heldStart, -40.0);
    EXPECT_NEAR (heldEnd, heldStart, 1.0) << "frozen tail drifted over 28 s";

    rig.setFreezeTarget (0.0f);
    l.clear();
    rig.run (1.5, control, silence(), &l);
    EXPECT_EQ (rig.freeze(), 0.0f);
    EXPECT_LT (rmsDb (l, l.size() - second / 10, second / 10), heldEnd - 40.0) << "released tail did not decay";
}

// Tracks the largest sample-to-sample step of a signal.
double largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    double step = 0.0;
    for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        step = std::max (step, static_cast<double> (std::abs (x[i] - x[i - 1])));
    return step;
}

// Low-passed noise keeps the tail's own sample-to-sample steps small, so a
// jump of a read position would stand out. The contour is flat: a size jump
// also changes the loss per pass, and that gain change must not be mistaken
// for a length fault.
TEST (FdnTank, SizeChangesMakeNoStepLargerThanTheSignal)
{
    struct Case
    {
        float from, to;
    };
    const Case cases[] = { { 1.0f, 2.0f }, { 2.0f, 0.5f }, { 0.7f, 1.3f }, { 1.3f, 0.7f }, { 1.0f, 1.004f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "size " << c.from << " -> " << c.to);
        TankRig rig (48000.0, kHall);
        auto control = controlWithDecay (3.0f);
        control.size = c.from;
        auto lowNoise = [white = noise (7, 0.3f), low = 0.0f] (long n) mutable
        {
            low += (white (n) - low) * 0.05f;
            return 4.0f * low;
        };

        // The tail's own steps before the change and once it has settled at
        // the new size bound what the transition (crossfade and loss glide)
        // may produce.
        std::vector<float> l;
        rig.run (1.5, control, lowNoise, &l);
        const size_t change = l.size();
        control.size = c.to;
        rig.run (1.5, control, lowNoise, &l);
        const size_t transitionEnd = change + 48000 * 15 / 100;
        const double steady = std::max (largestStep (l, change - 48000, change), largestStep (l, change + 24000, l.size()));
        const double transition = largestStep (l, change, transitionEnd);
        EXPECT_LT (transition, 1.25 * steady) << "steady steps " << steady;
    }
}

// Clearing only zeroes the history the current lengths can read; growing the
// lengths afterwards must never expose what the line held before.
TEST (FdnTank, ClearedTankStaysSilentWhenItsLinesGrow)
{
    struct Case
    {
        const char* how;
        int loudSpace, nextSpace;
        bool viaSetSpace;
    };
    const Case cases[] = {
        { "setSpace to a shorter space", kCathedral, kRoom, true },
        { "setSpace to the same space", kCathedral, kCathedral, true },
        { "clear", kCathedral, kCathedral, false },
        // The Hall's taps inside the lines stand at fixed delays, beyond its
        // shrunk lines' reads.
        { "clear with taps inside the lines", kHall, kHall, false },
        { "setSpace to taps inside the lines", kCathedral, kHall, true },
    };
    for (double rate : { 48000.0, 192000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << c.how << " at " << rate);
            TankRig rig (rate, c.loudSpace);
            auto control = controlWithDecay (20.0f);
            control.size = 2.0f;
            control.modDepth = 2.0f;
            rig.run (1.0, control, noise (4));

            control.size = 0.5f;
            rig.run (0.2, control, silence()); // lines shrink, the long history stays stale
            if (c.viaSetSpace)
                rig->setSpace (c.nextSpace);
            else
                rig->clear();

            std::vector<float> l, r;
            control.size = 0.5f;
            rig.run (0.05, control, silence(), &l, &r);
            control.size = 2.0f;
            control.era = 1.0f;
            rig.run (0.5, control, silence(), &l, &r);
            EXPECT_EQ (largestStep (l, 0, l.size()), 0.0);
            EXPECT_EQ (*std::max_element (r.begin(), r.end()), 0.0f);
        }
}

// Decay and band edits under automation move the applied gains through
// mixtures of solutions, and freeze scales them towards 0 dB; none of them
// may reach 0 dB, neither while freeze ramps nor after it is released.
// The loudest the lines' fractional read makes any frequency, in dB, over
// fractions in steps of 1/16 of a sample: the loop's bound has to hold
// wherever the modulation leaves the read, including where it loses least.
double largestReadGainDb()
{
    double largest = -1e9;
    for (int offset = 0; offset < 2; ++offset)
    {
        DelayLineBank<FdnTank::kLines> bank;
        bank.prepare (64);
        AllpassReadLanes read;
        lanes::F8 delay;
        for (int k = 0; k < FdnTank::kLines; ++k)
            delay[k] = 3.5f + static_cast<float> (offset * FdnTank::kLines + k) / 16.0f;

        std::vector<lanes::F8> response;
        for (int n = 0; n < 256; ++n)
        {
            response.push_back (read.read (bank, delay));
            bank.write (lanes::splat (n == 0 ? 1.0f : 0.0f));
        }
        for (int f = 0; f <= 200; ++f)
        {
            const double omega = 3.141592653589793 * f / 200.0;
            for (int k = 0; k < FdnTank::kLines; ++k)
            {
                std::complex<double> h = 0.0;
                for (int n = 0; n < 256; ++n)
                    h += static_cast<double> (response[(std::size_t) n][k]) * std::polar (1.0, -omega * n);
                largest = std::max (largest, 20.0 * std::log10 (std::abs (h)));
            }
        }
    }
    return largest;
}

TEST (FdnTank, AppliedCascadesStayBelowUnityWhileDecayIsAutomated)
{
    // The cascade is solved as if the read passed every frequency unchanged.
    const double readGainDb = largestReadGainDb();
    EXPECT_LT (std::abs (readGainDb), 1.0e-4);

    // Ambience's short lines and chorus make its reads take the most.
    for (const auto& [rate, space] : { std::pair { 48000.0, kHall }, std::pair { 96000.0, kAmbience } })
    {
        SCOPED_TRACE (rate);
        TankRig rig (rate, space);
        const CascadeProbe probe (rate, 6000, 4000);
        std::mt19937 rng (11);
        std::uniform_real_distribution<double> unit (0.0, 1.0);

        std::array<double, 6> ratios { 1, 1, 1, 1, 1, 1 };
        double worstUnfrozen = -1e9, worstFrozen = -1e9;
        int frozenBlocks = 0;
        const int blocks = static_cast<int> (6.0 * rate / kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            // Decay sweeps 0.2 to 30 s and back; one band ratio, the size and
            // the modulation jump per block.
            const double phase = static_cast<double> (b) / blocks;
            const double decay = 0.2 * std::pow (150.0, 0.5 - 0.5 * std::cos (6.2831853 * 3.0 * phase));
            ratios[static_cast<size_t> (b % 6)] = 0.25 * std::pow (16.0, unit (rng));
            auto control = TankControl {};
            for (int j = 0; j < 6; ++j)
                control.bandDecay[static_cast<size_t> (j)] = static_cast<float> (std::clamp (decay * ratios[static_cast<size_t> (j)], 0.05, 240.0));
            control.size = static_cast<float> (0.5 + 1.5 * unit (rng) * unit (rng));
            // The loss a moving read takes is left out of the cascades, which
            // must stay below unity however far the read then moves.
            control.modDepth = static_cast<float> (100.0 / 35.0 * unit (rng));
            control.modRate = static_cast<float> ((0.1 + 4.9 * unit (rng) * unit (rng)) / 0.6);

            if (b % 120 == 40)
                rig.setFreezeTarget (1.0f);
            if (b % 120 == 70)
                rig.setFreezeTarget (0.0f);

            const float freezeAtBlockStart = rig.freeze();
            rig.run (kBlock / rig.rate, control, noise (static_cast<unsigned> (b), 0.1f));

            for (int k = 0; k < FdnTank::kLines; ++k)
            {
                const double peak = probe.maxDb (rig->cascade (k)) + readGainDb;
                ASSERT_LT (peak, 0.0) << "block " << b << " line " << k << " freeze " << freezeAtBlockStart;
                if (freezeAtBlockStart == 0.0f)
                {
                    worstUnfrozen = std::max (worstUnfrozen, peak);
                }
                else
                {
                    worstFrozen = std::max (worstFrozen, peak);
                    ++frozenBlocks;
                }
            }
        }
        std::cout << "[ measured ] " << rate << " Hz: worst applied magnitude " << worstUnfrozen
                  << " dB unfrozen, " << worstFrozen << " dB while freeze > 0; glide cuts " << rig->glideCutCount()
                  << ", fallbacks " << rig->solverFallbackCount() << "\n";
        EXPECT_GT (frozenBlocks, 0);
    }
}

TEST (FdnTank, NonFiniteStateIsClearedAtTheNextBlock)
{
    TankRig rig (48000.0, kHall);
    const auto control = controlWithDecay (2.0f);
    rig.run (0.2, control, noise (5));
    rig.run (kBlock / rig.rate, control, [] (long) { return std::numeric_limits<float>::quiet_NaN(); });
    EXPECT_EQ (rig->nonFiniteResetCount(), 0);

    std::vector<float> l, r;
    rig.run (0.5, control, noise (6), &l, &r);
    EXPECT_EQ (rig->nonFiniteResetCount(), 1);
    const auto finite = [] (float x) { return std::isfinite (x); };
    const size_t settled = kBlock;
    EXPECT_TRUE (std::all_of (l.begin() + settled, l.end(), finite));
    EXPECT_TRUE (std::all_of (r.begin() + settled, r.end(), finite));
}

// How long each band stays in the loop is worked out one band per control
// step after SIZE moves. A single move must still bring every band up to
// date, not only the one worked out in that step: the tank then decays as
// one set to the new size from the start.
TEST (FdnTank, ASizeMovedOnceSolvesEveryBandForTheNewSize)
{
    auto before = controlWithDecay (2.0f);
    auto after = before;
    after.size = 0.5f;
    TankRig moved (48000.0, kHall), fresh (48000.0, kHall);
    moved.run (0.5, before, silence());
    moved.run (2.0, after, silence());
    fresh.run (2.5, after, silence());
    for (int line = 0; line < FdnTank::kLines; ++line)
        for (int band = 0; band < 6; ++band)
            EXPECT_NEAR (moved->appliedSolution (line)[(size_t) band], fresh->appliedSolution (line)[(size_t) band], 0.01f)
                << "line " << line << ", band " << band;
}

// The tank glides some settings per sample and lets the glide rest once it
// has arrived. A setting moved after a long rest must still reach the sound:
// the same tank without the change must then sound different.
TEST (FdnTank, SettingsMovedAfterTheGlidesHaveRestedReachTheSound)
{
    struct Case
    {
        const char* name;
        void (*change) (TankControl&);
    };
    const Case cases[] = {
        { "MOD DEPTH", [] (TankControl& c) { c.modDepth = 1.0f; } },
        { "ERA", [] (TankControl& c) { c.era = 1.0f; } },
        { "BLOOM", [] (TankControl& c) { c.bloom = 1.0f; } },
    };
    for (const auto& change : cases)
    {
        SCOPED_TRACE (change.name);
        auto base = controlWithDecay (2.0f);
        base.modDepth = 0.0f;
        TankRig kept (48000.0, kHall), moved (48000.0, kHall);
        kept.run (1.0, base, noise (7));
        moved.run (1.0, base, noise (7));

        auto changed = base;
        change.change (changed);
        std::vector<float> a, b;
        kept.run (0.3, base, noise (8), &a);
        moved.run (0.3, changed, noise (8), &b);
        std::vector<float> difference (a.size());
        for (size_t i = 0; i < a.size(); ++i)
            difference[i] = b[i] - a[i];
        EXPECT_GT (rmsDb (difference, 0, a.size()) - rmsDb (a, 0, a.size()), -30.0);
    }
}

} // namespace
} // namespace nimb::dsp


namespace nimb::dsp
{
// A modulated read that moves on to the next pair of samples must not step.
// A tone near the top of the spectrum, read through a slowly sweeping delay,
// stays a tone whose phase drifts: each sample then follows from the two
// before it (y[n] = 2 cos(omega) y[n-1] - y[n-2]) up to a small error. Where
// the read switches pairs at once, the top of the spectrum jumps by most of
// a sample and the error by more than the tone's amplitude (1.3 to 1.5).
TEST (FdnTank, ModulatedReadsCrossSamplePairsWithoutAStep)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        DelayLine line;
        line.prepare (256);
        AllpassRead read;
        read.prepare (rate);
        const double omega = 2.0 * 3.141592653589793 * std::min (18000.0, 0.4 * rate) / rate;

        std::vector<float> out;
        for (int n = 0; n < 4000; ++n)
        {
            line.write (static_cast<float> (std::sin (omega * n)));
            // Four crossings, a sample per thousand samples.
            out.push_back (read.read (line, 20.2f + 0.001f * static_cast<float> (n)));
        }

        double largestError = 0.0;
        for (size_t n = 100; n < out.size(); ++n)
            largestError = std::max (largestError, std::abs ((double) out[n] - 2.0 * std::cos (omega) * out[n - 1] + out[n - 2]));
        EXPECT_LT (largestError, 0.5);
    }
}
} // namespace nimb::dsp

namespace nimb::dsp
{
// The decay solvers leave out of each loop's loss what its moving read takes
// off the top, so that estimate must match what the read actually takes. A
// steady tone read through a sine-swept delay keeps its power exactly in an
// ideal read; the crossing fades take a little of it, most near the top of
// the spectrum and nothing in the middle. What one fade takes depends on the
// tone's phase when it starts, so each case averages eight sweeps whose
// crossings fall at different moments, as the eight lines of a tank do.
TEST (AllpassRead, ASweptReadLosesWhatItsCrossingsAreCountedFor)
{
    const struct
    {
        double rate, hz, amplitude, sweepHz;
    } cases[] = {
        { 44100.0, 20727.0, 3.0, 1.75 }, // Ambience's chorus, top node at 44.1 kHz
        { 48000.0, 18960.0, 12.0, 1.0 }, // the plate's sweep
        { 48000.0, 18960.0, 34.0, 4.0 }, // the plate at full depth and a fast rate
        { 96000.0, 18960.0, 6.0, 1.25 },
        { 48000.0, 2049.0, 12.0, 1.0 },  // the middle of the spectrum loses nothing
    };
    constexpr int kSweeps = 8;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, tone " << c.hz << " Hz, sweep " << c.amplitude << " samples");
        const double omega = 2.0 * 3.141592653589793 * c.hz / c.rate;
        const double sweep = 2.0 * 3.141592653589793 * c.sweepHz / c.rate;
        const int samples = static_cast<int> (8.0 * c.rate); // whole sweep cycles
        double measuredDb = 0.0;
        for (int s = 0; s < kSweeps; ++s)
        {
            DelayLine line;
            line.prepare (256);
            AllpassRead read;
            read.prepare (c.rate);
            const double centre = 100.0625 + s / static_cast<double> (kSweeps);
            double power = 0.0;
            for (int n = 0; n < samples + 1000; ++n)
            {
                line.write (static_cast<float> (std::sin (omega * n)));
                const float y = read.read (line, static_cast<float> (centre + c.amplitude * std::sin (sweep * n)));
                if (n >= 1000)
                    power += static_cast<double> (y) * y;
            }
            measuredDb += 10.0 * std::log10 (power / (0.5 * samples)) / kSweeps;
        }
        const double countedDb = allpassReadLossDb (omega, c.rate, 4.0 * c.amplitude * c.sweepHz / c.rate);
        EXPECT_NEAR (measuredDb, countedDb, 0.1 * std::abs (countedDb) + 2.0e-5);
        // A standing read loses nothing to count.
        EXPECT_EQ (allpassReadLossDb (omega, c.rate, 0.0), 0.0);
    }
}

// A sleeping tank keeps time in closed form: the wander's draws and the era
// noise jump over a silent block at once, the grains' 32-bit phases too (the
// chorus steps as the running tank steps it). Woken, it must sound the same
// however the silence was cut into blocks, and as one whose clocks stepped
// sample by sample. A draw lost or taken twice would put every line's
// modulation on another path (the tails then differ by as much as they hold).
TEST (FdnTank, KeepsTimeInOneJumpAsInSingleSteps)
{
    constexpr int kNimb = 7;
    const struct
    {
        int space;
        float era;
        int silentSamples;
        int steps, jumps; // the pieces each of the two tanks takes the silence in
    } cases[] = {
        { kHall, 0.0f, 4800, 1, kBlock },       { kHall, 1.0f, 4800, 1, kBlock },       { kRoom, 1.0f, 4800, 1, 4800 },
        { kCathedral, 1.0f, 4800, 1, 67 },      { kNimb, 1.0f, 4800, 1, kBlock },       { kHall, 1.0f, 144000, 61, kBlock },
        { kAmbience, 0.5f, 144000, 61, 4096 },  { 1, 1.0f, 144000, kBlock, 144000 },    { kNimb, 1.0f, 144000, 61, kBlock },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "space " << c.space << ", era " << c.era << ", " << c.silentSamples << " samples in "
                                           << c.steps << " and " << c.jumps);
        auto control = controlWithDecay (2.0f);
        control.era = c.era;
        control.regeneration.active = c.space == kNimb;
        control.regeneration.send = 0.6f;
        control.regeneration.feedback = 0.5f;

        TankRig stepped (48000.0, c.space), jumped (48000.0, c.space);
        for (auto* rig : { &stepped, &jumped })
        {
            const int piece = rig == &stepped ? c.steps : c.jumps;
            (*rig)->update (control);
            for (int done = 0; done < c.silentSamples; done += piece)
                (*rig)->advanceClocks (std::min (piece, c.silentSamples - done));
        }

        std::vector<float> steppedL, steppedR, jumpedL, jumpedR;
        stepped.run (0.05, control, noise (11), &steppedL, &steppedR);
        stepped.run (1.0, control, silence(), &steppedL, &steppedR);
        jumped.run (0.05, control, noise (11), &jumpedL, &jumpedR);
        jumped.run (1.0, control, silence(), &jumpedL, &jumpedR);

        double energy = 0.0, difference = 0.0;
        for (size_t i = 0; i < steppedL.size(); ++i)
        {
            energy += static_cast<double> (steppedL[i]) * steppedL[i] + static_cast<double> (steppedR[i]) * steppedR[i];
            const double dl = steppedL[i] - jumpedL[i], dr = steppedR[i] - jumpedR[i];
            difference += dl * dl + dr * dr;
        }
        ASSERT_GT (energy, 0.0);
        EXPECT_LT (10.0 * std::log10 (std::max (difference, 1e-300) / energy), -30.0);
    }
}
} // namespace nimb::dsp

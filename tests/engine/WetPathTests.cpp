#include "engine/primitives/Biquad.h"
#include "engine/wetpath/Ducker.h"
#include "engine/publishing/LightFifo.h"
#include "engine/primitives/LinearRamp.h"
#include "engine/NimbEngine.h"
#include "engine/wetpath/Predelay.h"
#include "engine/primitives/SchroederAllpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace nimb::dsp;

namespace
{
// Delay (in samples) at which an impulse comes out of a settled predelay.
int measuredPredelay (float ms, double sampleRate)
{
    Predelay predelay;
    predelay.prepare (sampleRate);
    predelay.setTargetMs (ms);
    for (int i = 0; i < 1000000 && predelay.getCurrentSamples() != predelay.getTargetSamples(); ++i)
    {
        float l = 0.0f, r = 0.0f;
        predelay.process (l, r);
    }

    int peakAt = -1;
    float peak = 0.0f;
    for (int i = 0; i < static_cast<int> (sampleRate); ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        predelay.process (l, r);
        if (std::abs (l) > peak)
        {
            peak = std::abs (l);
            peakAt = i;
        }
    }
    return peakAt;
}

double magnitudeAt (const Biquad& f, double frequency, double sampleRate)
{
    const auto z = std::polar (1.0, -2.0 * M_PI * frequency / sampleRate);
    const auto numerator = (double) f.b0 + (double) f.b1 * z + (double) f.b2 * z * z;
    const auto denominator = 1.0 + (double) f.a1 * z + (double) f.a2 * z * z;
    return std::abs (numerator / denominator);
}
} // namespace

TEST (Predelay, TempoDivisionsAndFallbacks)
{
    const struct
    {
        float freeMs, quarters;
        double bpm;
        float expectedMs;
    } cases[] = {
        { 20.0f, 1.0f, 120.0, 500.0f },    // a quarter at 120 BPM
        { 20.0f, 0.75f, 120.0, 375.0f },   // dotted eighth
        { 20.0f, 1.0f, 60.0, 500.0f },     // 1000 ms capped
        { 20.0f, 0.125f, 150.0, 50.0f },
        { 20.0f, 1.0f, 20.0, 20.0f },      // 20 BPM is not a usable tempo
        { 35.0f, 0.5f, 0.0, 35.0f },       // no tempo from the host
        { 35.0f, 0.0f, 120.0, 35.0f },     // sync off
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (Predelay::effectiveMs (c.freeMs, c.quarters, c.bpm), c.expectedMs) << c.quarters << " at " << c.bpm;
}

TEST (Predelay, DelaysByTheRequestedTimeAndAtLeastOneSample)
{
    EXPECT_EQ (measuredPredelay (0.0f, 48000.0), 1);
    EXPECT_EQ (measuredPredelay (10.0f, 48000.0), 480);
    EXPECT_EQ (measuredPredelay (500.0f, 44100.0), 22050);
    EXPECT_EQ (measuredPredelay (250.0f, 192000.0), 48000);
}

TEST (Predelay, GlidesAtEightHundredthsOfASamplePerSample)
{
    Predelay predelay;
    predelay.prepare (48000.0);
    predelay.setTargetMs (0.0f);
    int steps = 0;
    for (; predelay.getCurrentSamples() != predelay.getTargetSamples(); ++steps)
    {
        float l = 0.0f, r = 0.0f;
        predelay.process (l, r);
    }
    EXPECT_NEAR (steps, (960 - 1) / 0.08, 2);

    predelay.setTargetMs (500.0f);
    for (steps = 0; predelay.getCurrentSamples() != predelay.getTargetSamples(); ++steps)
    {
        float l = 0.0f, r = 0.0f;
        predelay.process (l, r);
    }
    EXPECT_NEAR (steps, (24000 - 1) / 0.08, 1000); // about 6.25 s; float steps round slightly
}

TEST (SendFilters, CookbookResponses)
{
    Biquad highPass, lowPass;
    highPass.setHighPass (200.0, 48000.0);
    lowPass.setLowPass (5000.0, 48000.0);
    EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (highPass, 200.0, 48000.0)), -3.01, 0.05);
    EXPECT_LT (magnitudeAt (highPass, 20.0, 48000.0), 0.011);
    EXPECT_NEAR (magnitudeAt (highPass, 10000.0, 48000.0), 1.0, 0.01);
    EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (lowPass, 5000.0, 48000.0)), -3.01, 0.05);
    EXPECT_NEAR (magnitudeAt (lowPass, 100.0, 48000.0), 1.0, 0.01);

    Biquad lowShelf, highShelf;
    lowShelf.setLowShelf (150.0, 48000.0, 9.0f);
    highShelf.setHighShelf (6000.0, 48000.0, -6.0f);
    EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (lowShelf, 10.0, 48000.0)), 9.0, 0.05);
    EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (lowShelf, 8000.0, 48000.0)), 0.0, 0.05);
    EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (highShelf, 23999.0, 48000.0)), -6.0, 0.05);
    EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (highShelf, 50.0, 48000.0)), 0.0, 0.05);
}

TEST (Ducker, ReductionFollowsDepthAndEnvelope)
{
    const struct
    {
        float amount, input, expectedDb;
    } cases[] = {
        { 0.0f, 1.0f, 0.0f },       // no duck at all
        { 100.0f, 0.25f, 24.0f },   // full depth from -12 dBFS
        { 100.0f, 0.9f, 24.0f },
        { 50.0f, 0.5f, 12.0f },
        { 100.0f, 0.125f, 12.0f },  // proportional below 0.25
    };

    for (const auto& c : cases)
    {
        Ducker ducker;
        ducker.configure (c.amount, 1.0f, 400.0f, 48000.0);
        float gain = 1.0f;
        for (int i = 0; i < 48000; ++i)
            gain = ducker.process (c.input, -c.input);
        EXPECT_NEAR (ducker.reductionDb(), c.expectedDb, 0.01f) << c.amount << "% at " << c.input;
        EXPECT_NEAR (20.0f * std::log10 (gain), -c.expectedDb, 0.01f);
        if (c.amount == 0.0f)
        {
            EXPECT_EQ (gain, 1.0f);
        }
    }
}

TEST (LinearRamp, ArrivesExactlyAndNeverHasZeroLength)
{
    LinearRamp ramp;
    ramp.setLengthInSteps (0); // a tiny sample rate gives floor(0.03 x sr) = 0
    ramp.setTarget (1.0f);
    EXPECT_EQ (ramp.next(), 1.0f);

    ramp.setLengthInSteps (3);
    ramp.setTarget (0.0f);
    EXPECT_FLOAT_EQ (ramp.next(), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ (ramp.next(), 1.0f / 3.0f);
    EXPECT_EQ (ramp.next(), 0.0f);
    EXPECT_TRUE (ramp.isRestingAt (0.0f));
}

TEST (LightFifo, KeepsOrderDropsOverflowAndSkipsOnRequest)
{
    LightFifo fifo;
    std::vector<float> values (LightFifo::capacity + 100);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float> (i);

    EXPECT_EQ (fifo.push (values.data(), 10000), 10000);
    EXPECT_EQ (fifo.push (values.data() + 10000, 10000), LightFifo::capacity - 1 - 10000);

    std::vector<float> out (LightFifo::capacity);
    EXPECT_EQ (fifo.pop (out.data(), 5), 5);
    EXPECT_EQ (out[4], 4.0f);
    EXPECT_EQ (fifo.push (values.data() + 100, 3), 3); // wraps around the end
    const int rest = fifo.pop (out.data(), LightFifo::capacity);
    EXPECT_EQ (rest, LightFifo::capacity - 1 - 5 + 3);
    EXPECT_EQ (out[0], 5.0f);
    EXPECT_EQ (out[(std::size_t) rest - 1], 102.0f);

    fifo.push (values.data(), 100);
    fifo.requestSkip();
    fifo.push (values.data() + 500, 7);
    EXPECT_EQ (fifo.pop (out.data(), 100), 7);
    EXPECT_EQ (out[0], 500.0f);
}

TEST (NimbEngine, FreezeRampSettlesExactlyAfterRelease)
{
    NimbEngine engine;
    engine.prepare (48000.0, 512);
    BlockParameters params;
    std::vector<float> left (512, 0.0f), right (512, 0.0f);

    params.freeze = true;
    for (int b = 0; b < 200; ++b)
        engine.process (params, left.data(), right.data(), 512);
    EXPECT_EQ (engine.getFreezeAmount(), 1.0f);

    params.freeze = false;
    for (int b = 0; b < 200; ++b)
        engine.process (params, left.data(), right.data(), 512);
    EXPECT_EQ (engine.getFreezeAmount(), 0.0f);
    EXPECT_EQ (engine.meters.freezeAmount.load(), 0.0f);
}

TEST (NimbEngine, WidthAndToneShapeOnlyTheWetSignal)
{
    // Mix 0 with the tone and width at their extremes still returns the dry input.
    NimbEngine engine;
    engine.prepare (44100.0, 64);
    BlockParameters params;
    params.mix = 0.0f;
    params.width = 200.0f;
    params.loTone = 12.0f;
    params.hiTone = -12.0f;
    std::vector<float> left (64), right (64);
    for (int b = 0; b < 100; ++b)
    {
        for (int i = 0; i < 64; ++i)
        {
            left[(std::size_t) i] = std::sin (0.01f * (b * 64 + i));
            right[(std::size_t) i] = 0.5f * left[(std::size_t) i];
        }
        const auto dryLeft = left;
        engine.process (params, left.data(), right.data(), 64);
        if (b <= 30)
            continue;
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (left[(std::size_t) i], dryLeft[(std::size_t) i]);
    }
}

TEST (Predelay, ClearForgetsTheDelayedSignalAtOnce)
{
    Predelay predelay;
    predelay.prepare (192000.0);
    predelay.setTargetMs (100.0f);
    for (int i = 0; i < 200000; ++i)
    {
        float l = 0.5f, r = -0.5f;
        predelay.process (l, r);
    }

    // A time asked for while the reads see only forgotten history is taken
    // at once, not glided to.
    predelay.clear();
    predelay.setTargetMs (250.0f);
    for (int i = 0; i < 30000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        predelay.process (l, r);
        ASSERT_EQ (l, 0.0f) << i;
        ASSERT_EQ (r, 0.0f) << i;
    }

    // New input still comes through, on time.
    float l = 1.0f, r = 1.0f;
    predelay.process (l, r);
    int arrival = 0;
    for (int i = 1; i < 60000; ++i)
    {
        l = r = 0.0f;
        predelay.process (l, r);
        if (l > 0.5f)
            arrival = i;
    }
    EXPECT_EQ (arrival, 48000);
}

namespace
{
constexpr int kEngineBlock = 256;

// Runs `seconds` of input through the engine; returns the largest output
// magnitude and the mean of both outputs over the last `meanSeconds`.
struct RunResult
{
    float peak = 0.0f;
    double mean = 0.0;
};

template <typename Input>
RunResult runEngine (NimbEngine& engine, const BlockParameters& params, double seconds, Input&& input,
                     double meanSeconds = 0.0, int block = kEngineBlock)
{
    const double rate = engine.getSampleRate();
    const int blocks = static_cast<int> (std::ceil (seconds * rate / block));
    const int meanFrom = blocks * block - static_cast<int> (meanSeconds * rate);
    std::vector<float> left ((std::size_t) block), right ((std::size_t) block);
    RunResult result;
    double sum = 0.0;
    int counted = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
            input (b * block + i, left[(std::size_t) i], right[(std::size_t) i]);
        engine.process (params, left.data(), right.data(), block);
        for (int i = 0; i < block; ++i)
        {
            result.peak = std::max (result.peak, std::max (std::abs (left[(std::size_t) i]), std::abs (right[(std::size_t) i])));
            if (b * block + i >= meanFrom)
            {
                sum += 0.5 * (left[(std::size_t) i] + right[(std::size_t) i]);
                ++counted;
            }
        }
    }
    result.mean = counted > 0 ? sum / counted : 0.0;
    return result;
}

BlockParameters fullyWet (int space)
{
    BlockParameters params;
    params.space = space;
    params.mix = 100.0f;
    params.decay = 4.0f;
    return params;
}
} // namespace

TEST (NimbEngine, ResetSilencesEverySpace)
{
    // An A/B switch or a restored session resets the engine: whatever the
    // space, nothing of the old sound may play on, also in the tiny blocks
    // some hosts send, for which parts of the wet path work ahead.
    for (const int block : { kEngineBlock, 7 })
        for (int space = 0; space < 8; ++space)
        {
            SCOPED_TRACE (::testing::Message() << "space " << space << ", blocks of " << block);
            NimbEngine engine;
            engine.prepare (48000.0, kEngineBlock);
            const auto params = fullyWet (space);
            unsigned noise = 12345u;
            const auto loud = runEngine (
                engine, params, 1.0,
                [&] (int, float& l, float& r) {
                    noise = noise * 1664525u + 1013904223u;
                    l = r = static_cast<float> (noise >> 8) / 16777216.0f - 0.5f;
                },
                0.0, block);
            ASSERT_GT (loud.peak, 0.01f);

            engine.resetState();
            const auto after = runEngine (
                engine, params, 0.5, [] (int, float& l, float& r) { l = r = 0.0f; }, 0.0, block);
            EXPECT_LT (after.peak, 1.0e-6f);
        }
}

TEST (NimbEngine, FirstBlockAfterPrepareCarriesNoDryAtFullMix)
{
    // A bounce at MIX 100 starts with the predelay's silence, not with the
    // dry signal fading out, and the wet signal arrives at the predelay the
    // session asks for, not at one gliding there from the engine's default.
    for (const double rate : { 44100.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        NimbEngine engine;
        engine.prepare (rate, kEngineBlock);
        auto params = fullyWet (0);
        params.predelayMs = 250.0f;
        std::vector<float> left (kEngineBlock), right (kEngineBlock);
        int firstSound = -1;
        for (int start = 0; start < static_cast<int> (0.3 * rate) && firstSound < 0; start += kEngineBlock)
        {
            for (int i = 0; i < kEngineBlock; ++i)
                left[(std::size_t) i] = right[(std::size_t) i] = std::sin (0.05f * static_cast<float> (start + i));
            engine.process (params, left.data(), right.data(), kEngineBlock);
            for (int i = 0; i < kEngineBlock && firstSound < 0; ++i)
                if (left[(std::size_t) i] != 0.0f || right[(std::size_t) i] != 0.0f)
                    firstSound = start + i;
        }
        // The earliest reflection follows the predelay by a few milliseconds.
        EXPECT_GE (firstSound, static_cast<int> (0.25 * rate));
        EXPECT_LT (firstSound, static_cast<int> (0.28 * rate));
    }
}

// The engine is prepared in the Hall. A session in another space must not
// start with a crossfade from it: the first sound of a bounce would enter the
// new space faded down (8 to 16 dB quieter tails). Nor may an A/B switch,
// which clears the tails: nothing is left to fade from. In each case the tail
// must be as loud as that of a sound arriving after a pause.
TEST (NimbEngine, TheFirstSoundAfterPrepareOrAnABSwitchEntersTheSpaceAtFullLevel)
{
    enum class Before { nothing, pause, abSwitch };
    const auto tailEnergyDb = [] (int space, Before before) {
        NimbEngine engine;
        engine.prepare (48000.0, kEngineBlock);
        const auto params = fullyWet (space);
        std::vector<float> left (kEngineBlock), right (kEngineBlock);
        const auto run = [&] (const BlockParameters& p, float first) {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            left[0] = right[0] = first;
            engine.process (p, left.data(), right.data(), kEngineBlock);
        };
        if (before == Before::pause)
            for (int b = 0; b < 60; ++b)
                run (params, 0.0f);
        if (before == Before::abSwitch)
        {
            // Another space rings, then the switch fades it out and clears it.
            for (int b = 0; b < 90; ++b)
                run (fullyWet ((space + 3) % 8), b % 8 == 0 ? 0.5f : 0.0f);
            engine.fadeOutAndReset();
            for (int b = 0; b < 2; ++b)
                run (params, 0.0f);
        }

        double energy = 1e-30;
        for (int b = 0; b < 94; ++b)
        {
            run (params, b == 0 ? 1.0f : 0.0f);
            for (int i = 0; i < kEngineBlock; ++i)
                if (b * kEngineBlock + i >= 4800) // from 100 ms, the late field
                    energy += static_cast<double> (left[(std::size_t) i]) * left[(std::size_t) i]
                              + static_cast<double> (right[(std::size_t) i]) * right[(std::size_t) i];
        }
        return 10.0 * std::log10 (energy);
    };

    for (int space = 0; space < 8; ++space)
    {
        const double reference = tailEnergyDb (space, Before::pause);
        EXPECT_NEAR (tailEnergyDb (space, Before::nothing), reference, 1.0) << "fresh, space " << space;
        EXPECT_NEAR (tailEnergyDb (space, Before::abSwitch), reference, 1.0) << "after an A/B switch, space " << space;
    }
}

TEST (NimbEngine, DcInputLeavesNoDcAtTheOutput)
{
    for (int space = 0; space < 8; ++space)
    {
        SCOPED_TRACE (::testing::Message() << "space " << space);
        NimbEngine engine;
        engine.prepare (48000.0, kEngineBlock);
        const auto result = runEngine (engine, fullyWet (space), 3.0, [] (int, float& l, float& r) { l = r = 0.5f; }, 0.5);
        // Without a block the tails settle near the input's level (up to
        // three times it); what remains is the tails' own slow wander.
        EXPECT_LT (std::abs (result.mean), 1.0e-3);
    }
}

TEST (Ducker, DepthChangesGlideInsteadOfStepping)
{
    // DUCK set per block: from none to full depth while the dry input is
    // loud must not drop the wet gain by 24 dB in one sample.
    Ducker ducker;
    ducker.configure (0.0f, 1.0f, 400.0f, 48000.0);
    float gain = 1.0f;
    for (int i = 0; i < 4800; ++i)
        gain = ducker.process (0.9f, 0.9f);
    ducker.configure (100.0f, 1.0f, 400.0f, 48000.0);
    float largestStepDb = 0.0f;
    for (int i = 0; i < 4800; ++i)
    {
        const float next = ducker.process (0.9f, 0.9f);
        largestStepDb = std::max (largestStepDb, 20.0f * std::log10 (gain / next));
        gain = next;
    }
    EXPECT_NEAR (20.0f * std::log10 (gain), -24.0f, 0.05f);
    EXPECT_LT (largestStepDb, 0.2f);
}

TEST (NimbEngine, FadedResetSilencesEverySpaceWithoutAStep)
{
    // The reset an A/B switch asks for while audio runs: the tail fades out
    // over 5 ms instead of stopping dead, then everything is silent.
    const auto rmsOf = [] (const std::vector<float>& x, int from, int count) {
        double sum = 0.0;
        for (int i = from; i < from + count; ++i)
            sum += static_cast<double> (x[(std::size_t) i]) * x[(std::size_t) i];
        return std::sqrt (sum / count);
    };
    for (int space = 0; space < 8; ++space)
    {
        SCOPED_TRACE (::testing::Message() << "space " << space);
        NimbEngine engine;
        engine.prepare (48000.0, kEngineBlock);
        const auto params = fullyWet (space);
        unsigned noise = 777u;
        (void) runEngine (engine, params, 1.0, [&] (int, float& l, float& r) {
            noise = noise * 1664525u + 1013904223u;
            l = r = static_cast<float> (noise >> 8) / 16777216.0f - 0.5f;
        });

        std::vector<float> left (kEngineBlock, 0.0f), right (kEngineBlock, 0.0f);
        engine.process (params, left.data(), right.data(), kEngineBlock);
        const double before = rmsOf (left, kEngineBlock - 48, 48);

        engine.fadeOutAndReset();
        double after = 0.0;
        float laterPeak = 0.0f;
        for (int b = 0; b < 8; ++b)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            engine.process (params, left.data(), right.data(), kEngineBlock);
            if (b == 0)
                after = rmsOf (left, 0, 48);
            if (b >= 2)
                for (const float x : left)
                    laterPeak = std::max (laterPeak, std::abs (x));
        }
        ASSERT_GT (before, 1.0e-3);
        EXPECT_GT (after, 0.3 * before); // still fading, not cut
        EXPECT_EQ (laterPeak, 0.0f);
    }
}

TEST (NimbEngine, GlidingFiltersStayStableWhereTheirPolesCrowdNearOne)
{
    // LOW CUT moved now and then at 192 kHz: coefficients gliding one by
    // one in float once left the stable set here and the send grew without bound.
    NimbEngine engine;
    engine.prepare (192000.0, kEngineBlock);
    auto params = fullyWet (3);
    const float lowCuts[] = { 20.0f, 80.0f, 120.0f, 80.0f };
    std::vector<float> left (kEngineBlock), right (kEngineBlock);
    unsigned noise = 99u;
    float peak = 0.0f;
    for (int b = 0; b < 6000; ++b)
    {
        // Each held long enough for a slowly growing mode to show.
        params.lowCut = lowCuts[(b / 750) % 4];
        params.loTone = (b / 1100) % 2 == 0 ? -6.0f : 6.0f;
        for (int i = 0; i < kEngineBlock; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            left[(std::size_t) i] = right[(std::size_t) i] = 0.2f * (static_cast<float> (noise >> 8) / 16777216.0f - 0.5f);
        }
        engine.process (params, left.data(), right.data(), kEngineBlock);
        for (const float x : left)
            peak = std::max (peak, std::abs (x));
    }
    EXPECT_EQ (engine.nonFiniteCount.load(), 0);
    EXPECT_LT (peak, 1.0f);
}

// Blocks run an allpass in runs no longer than its line; whatever the block
// sizes, lengths and wrap positions, that is exactly the sample-by-sample filter.
TEST (SchroederAllpass, BlocksMatchTheSampleBySampleFilterExactly)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int> blockSize (1, 300);
    for (const double seconds : { 3.0 / 48000.0, 0.0007, 0.0089 })
    {
        SchroederAllpass blocks, samples;
        for (auto* allpass : { &blocks, &samples })
        {
            allpass->prepare (seconds, 48000.0);
            allpass->setCoefficient (-0.54f);
        }
        for (int block = 0; block < 200; ++block)
        {
            std::vector<float> in (static_cast<size_t> (blockSize (random)));
            for (auto& x : in)
                x = noise (random);
            std::vector<float> out (in.size());
            blocks.processBlock (in.data(), out.data(), static_cast<int> (in.size()));
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ (out[i], samples.process (in[i])) << "length " << blocks.getLength() << " block " << block;
        }
    }
}

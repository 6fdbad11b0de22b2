#include "engine/spaces/PlateTank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace nimb::dsp
{
namespace
{
constexpr double kPi = 3.141592653589793;

// The published plate written out plainly: every delay a ring of its own
// length, a loss after each long delay, the same taps. At the rate the
// lengths were published for they are used as printed, made odd. The loss
// is the tank's own applied contour (it counts how long each band stays in
// the allpasses), and the modulated read is a first-order allpass, whose
// magnitude does not depend on the fraction.
class ReferencePlate
{
public:
    ReferencePlate (double rate, float modDepth) : sr (rate)
    {
        const auto len = [rate] (int n) { return static_cast<int> (std::lround (n * rate / 29761.0)) | 1; };
        for (int k = 0; k < 4; ++k)
            diffusers[k] = Ring (len (kDiffuser[k]) + 1);
        for (int h = 0; h < 2; ++h)
        {
            modLength[h] = len (kMod[h]);
            excursion = modDepth * 12.0f * static_cast<float> (rate / 48000.0);
            modulated[h] = Ring (modLength[h] + static_cast<int> (excursion) + 16);
            first[h] = Ring (len (kFirst[h]) + 1);
            diffusion[h] = Ring (len (kDiffusion[h]) + 1);
            second[h] = Ring (len (kSecond[h]) + 1);
        }
        for (int i = 0; i < 7; ++i)
        {
            tapL[i] = len (kTapL[i]);
            tapR[i] = len (kTapR[i]);
        }
        bandwidth = static_cast<float> (1.0 - std::exp (-2.0 * kPi * 11000.0 / rate));
        for (auto& read : reads)
            read.fadeStep = static_cast<float> (1.0 / std::round (8.0 * rate / 48000.0));
    }

    void takeLoss (const PlateTank& tank)
    {
        for (int h = 0; h < 2; ++h)
            for (auto* loss : { &lossA[h], &lossB[h] })
            {
                loss->prepare (sr);
                loss->applySolution (tank.appliedSolution (h));
            }
    }

    void process (float x, float& outL, float& outR)
    {
        lowpass += (x - lowpass) * bandwidth;
        float d = lowpass;
        for (int k = 0; k < 4; ++k)
            d = allpass (diffusers[k], d, kDiffuserGain[k], diffusers[k].size - 1);

        for (int h = 0; h < 2; ++h)
        {
            phase[h] += static_cast<float> (kLfoHz[h] / sr);
            if (phase[h] >= 1.0f)
                phase[h] -= 1.0f;
            const float delay = modLength[h] + excursion * static_cast<float> (std::sin (2.0 * kPi * phase[h]));
            float y = allpassModulated (modulated[h], h == 0 ? d + tail[1] : d + tail[0], delay, reads[h]);
            first[h].push (y);
            y = lossA[h].processSample (first[h].back (first[h].size - 1));
            y = allpass (diffusion[h], y, kDecayDiffusion2, diffusion[h].size - 1);
            second[h].push (y);
            tail[h] = lossB[h].processSample (second[h].back (second[h].size - 1));
        }

        // Left taps read half 1 first, right taps half 0 first.
        outL = 0.6f * (first[1].back (tapL[0]) + first[1].back (tapL[1]) - diffusion[1].back (tapL[2]) + second[1].back (tapL[3])
                       - first[0].back (tapL[4]) - diffusion[0].back (tapL[5]) - second[0].back (tapL[6]));
        outR = 0.6f * (first[0].back (tapR[0]) + first[0].back (tapR[1]) - diffusion[0].back (tapR[2]) + second[0].back (tapR[3])
                       - first[1].back (tapR[4]) - diffusion[1].back (tapR[5]) - second[1].back (tapR[6]));
    }

private:
    struct Ring
    {
        Ring (int n = 1) : data (static_cast<size_t> (n), 0.0f), size (n) {}
        std::vector<float> data;
        int size;
        int newest = 0;
        void push (float x) { newest = (newest + 1) % size; data[static_cast<size_t> (newest)] = x; }
        float back (int n) const { return data[static_cast<size_t> (((newest - n) % size + size) % size)]; }
    };

    // Lattice allpass: reads `length` samples behind its newest value before
    // writing, so its loop is one sample longer than the length.
    static float allpass (Ring& r, float x, float g, int length)
    {
        const float v = r.back (length);
        const float w = x + g * v;
        r.push (w);
        return v - g * w;
    }

    // The modulated read: a first-order allpass between two neighbouring
    // samples; when the read moves to the next pair, the old pair's reader
    // fades out over 8 samples at 48 kHz while the new one fades in.
    struct ModulatedRead
    {
        float memory = 0.0f, leavingMemory = 0.0f, leavingWeight = 0.0f, fadeStep = 1.0f;
        int lastWhole = -1, leavingWhole = 0;
    };

    static float allpassModulated (Ring& r, float x, float delay, ModulatedRead& read)
    {
        const auto coefficient = [] (float span) { return (1.0f - span) / (1.0f + span); };
        const auto step = [&r] (float eta, int whole, float memory) { return eta * (r.back (whole) - memory) + r.back (whole + 1); };
        // The fraction, kept between 0.5 and 1.5, delays the lows by exactly that much.
        const int k = static_cast<int> (delay - 0.5f);
        const float eta = coefficient (delay - static_cast<float> (k));
        if (k != read.lastWhole)
        {
            if (read.lastWhole >= 0)
            {
                read.leavingMemory = read.memory;
                read.leavingWhole = read.lastWhole;
                read.leavingWeight = 1.0f;
            }
            // A new pair of samples: its memory comes from six steps over the samples before.
            read.memory = r.back (k + 7);
            for (int i = 6; i >= 1; --i)
                read.memory = step (eta, k + i, read.memory);
            read.lastWhole = k;
        }
        read.memory = step (eta, k, read.memory);
        float v = read.memory;
        if (read.leavingWeight > 0.0f)
        {
            const float leavingSpan = std::clamp (delay - static_cast<float> (read.leavingWhole), 0.1f, 3.0f);
            read.leavingMemory = step (coefficient (leavingSpan), read.leavingWhole, read.leavingMemory);
            v += (read.leavingMemory - v) * read.leavingWeight;
            read.leavingWeight = std::max (read.leavingWeight - read.fadeStep, 0.0f);
        }
        const float w = x + kDecayDiffusion1 * v;
        r.push (w);
        return v - kDecayDiffusion1 * w;
    }

    static constexpr int kDiffuser[4] = { 142, 107, 379, 277 };
    static constexpr float kDiffuserGain[4] = { 0.75f, 0.75f, 0.625f, 0.625f };
    static constexpr int kMod[2] = { 672, 908 }, kFirst[2] = { 4453, 4217 };
    static constexpr int kDiffusion[2] = { 1800, 2656 }, kSecond[2] = { 3720, 3163 };
    static constexpr int kTapL[7] = { 266, 2974, 1913, 1996, 1990, 187, 1066 };
    static constexpr int kTapR[7] = { 353, 3627, 1228, 2673, 2111, 335, 121 };
    static constexpr double kLfoHz[2] = { 0.998, 1.076 };
    // Diffusion 60 %: the published decay diffusion 1 and a milder second one.
    static constexpr float kDecayDiffusion1 = -0.70f;
    static constexpr float kDecayDiffusion2 = 0.432f;

    double sr;
    Ring diffusers[4], modulated[2], first[2], diffusion[2], second[2];
    int modLength[2] {}, tapL[7] {}, tapR[7] {};
    ShelfCascade<6> lossA[2], lossB[2];
    ModulatedRead reads[2];
    float phase[2] { 0.0f, 0.25f }, tail[2] {};
    float excursion = 0.0f, bandwidth = 1.0f, lowpass = 0.0f;
};

TankControl flatControl (float decaySeconds, float modDepth)
{
    TankControl c;
    c.bandDecay.fill (decaySeconds);
    c.diffusion = 0.6f;
    c.modDepth = modDepth;
    return c;
}

// With the same loss the plate must match the published structure sample
// for sample; full MOD DEPTH at 176.4 kHz
// sweeps the modulated allpasses furthest past their lengths.
TEST (PlateTank, ImpulseResponseMatchesThePublishedPlate)
{
    struct Case
    {
        double rate;
        float modDepth;
    };
    const Case cases[] = { { 29761.0, 0.0f }, { 48000.0, 1.0f }, { 176400.0, 100.0f / 35.0f } };
    constexpr float decay = 10.0f;
    constexpr int block = 128;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, depth " << c.modDepth);
        auto plate = std::make_unique<PlateTank>();
        plate->prepare (c.rate);
        const auto control = flatControl (decay, c.modDepth);
        ReferencePlate reference (c.rate, c.modDepth);

        // Silence first, so the loss and the gliding allpass coefficients
        // have settled when the impulse arrives.
        const int settle = block * static_cast<int> (std::ceil (0.1 * c.rate / block));
        const int samples = settle + static_cast<int> (0.4 * c.rate);
        double peak = 0.0, error = 0.0;
        for (int n = 0; n < samples; ++n)
        {
            if (n % block == 0)
                plate->update (control);
            if (n == settle)
                reference.takeLoss (*plate);
            const float x = n == settle ? 1.0f : 0.0f;
            float l, r, rl, rr;
            plate->processSample (x, l, r);
            reference.process (x, rl, rr);
            peak = std::max (peak, static_cast<double> (std::max (std::abs (rl), std::abs (rr))));
            error = std::max (error, static_cast<double> (std::max (std::abs (l - rl), std::abs (r - rr))));
        }
        EXPECT_GT (peak, 0.01);
        EXPECT_LT (error, 1e-3 * peak);
    }
}

TEST (PlateTank, ClearsNonFiniteStateAtTheNextBlock)
{
    PlateTank plate;
    plate.prepare (48000.0);
    const auto control = flatControl (4.0f, 1.0f);
    plate.update (control);
    float l, r;
    plate.processSample (std::numeric_limits<float>::infinity(), l, r);
    for (int n = 0; n < 20000; ++n)
        plate.processSample (0.0f, l, r);

    plate.update (control);
    EXPECT_EQ (plate.nonFiniteResetCount(), 1);
    plate.processSample (0.5f, l, r);
    for (int n = 0; n < 20000; ++n)
        plate.processSample (0.0f, l, r);
    EXPECT_TRUE (std::isfinite (l) && std::isfinite (r));
    EXPECT_NE (l, 0.0f);
}

} // namespace
} // namespace nimb::dsp

namespace nimb::dsp
{
// A sleeping plate keeps its two oscillators in time as the running plate
// steps them; woken, it sounds as one that stepped every sample, however the
// silence was cut into blocks.
TEST (PlateTank, KeepsTimeInOneJumpAsInSingleSteps)
{
    const struct
    {
        int silentSamples;
        int steps, jumps;
    } cases[] = { { 4800, 1, 256 }, { 4800, 1, 4800 }, { 144000, 61, 256 }, { 144000, 64, 144000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.silentSamples << " samples in " << c.steps << " and " << c.jumps);
        TankControl control;
        control.bandDecay.fill (2.0f);
        PlateTank stepped, jumped;
        std::vector<float> outputs[2];
        int which = 0;
        for (auto* plate : { &stepped, &jumped })
        {
            const int piece = plate == &stepped ? c.steps : c.jumps;
            plate->prepare (48000.0);
            plate->update (control);
            for (int done = 0; done < c.silentSamples; done += piece)
                plate->advanceClocks (std::min (piece, c.silentSamples - done));

            auto& out = outputs[which++];
            for (int i = 0; i < 48000; ++i)
            {
                if (i % 256 == 0)
                    plate->update (control);
                float l = 0.0f, r = 0.0f;
                plate->processSample (i < 2400 ? 0.3f * std::sin (0.37f * static_cast<float> (i)) : 0.0f, l, r);
                out.push_back (l);
                out.push_back (r);
            }
        }

        double energy = 0.0, difference = 0.0;
        for (size_t i = 0; i < outputs[0].size(); ++i)
        {
            energy += static_cast<double> (outputs[0][i]) * outputs[0][i];
            difference += (static_cast<double> (outputs[0][i]) - outputs[1][i]) * (outputs[0][i] - outputs[1][i]);
        }
        ASSERT_GT (energy, 0.0);
        EXPECT_LT (10.0 * std::log10 (std::max (difference, 1e-300) / energy), -30.0);
    }
}
} // namespace nimb::dsp

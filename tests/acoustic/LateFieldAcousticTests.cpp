// The engine's tails measured as a listener would: per-band decay times with
// the decay analyser, and the absence of clicks while spaces and sizes change.

#include "analysis/DecayAnalysis.h"
#include "engine/NimbEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace nimb;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

dsp::BlockParameters lateOnly()
{
    dsp::BlockParameters params;
    params.mix = 100.0f;
    params.earlyLate = 100.0f;
    params.predelayMs = 0.0f;
    return params;
}

// Runs silence until ramps and decay solves have settled, then an impulse,
// and returns the mid channel of the response.
std::vector<float> impulseResponse (const dsp::BlockParameters& params, double seconds)
{
    dsp::NimbEngine engine;
    engine.prepare (rate, block);
    std::vector<float> left (block), right (block);

    for (int b = 0; b < 200; ++b)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        engine.process (params, left.data(), right.data(), block);
    }

    const int blocks = static_cast<int> (seconds * rate) / block;
    std::vector<float> response;
    response.reserve (static_cast<std::size_t> (blocks * block));
    for (int b = 0; b < blocks; ++b)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        if (b == 0)
            left[0] = right[0] = 1.0f;
        engine.process (params, left.data(), right.data(), block);
        for (int i = 0; i < block; ++i)
            response.push_back ((left[(std::size_t) i] + right[(std::size_t) i]) * 0.5f);
    }
    return response;
}

// Largest third difference (y[n] - 3y[n-1] + 3y[n-2] - y[n-3]) of the left
// output while `change` edits the parameters before every block. The input is
// band-limited noise, so the wet signal moves smoothly: its third difference is
// tiny, while a step of any size shows up in it at full height.
struct Motion
{
    float largestStep = 0.0f;
    double rms = 0.0;
};

Motion measureMotion (dsp::BlockParameters params, int blocks, const std::function<void (dsp::BlockParameters&, int)>& change,
                      double sampleRate = rate)
{
    dsp::NimbEngine engine;
    engine.prepare (sampleRate, block);
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    std::vector<float> left (block), right (block);
    float y1 = 0.0f, y2 = 0.0f, y3 = 0.0f;
    Motion motion;
    long counted = 0;

    for (int b = 0; b < blocks; ++b)
    {
        change (params, b);
        for (int i = 0; i < block; ++i)
        {
            left[(std::size_t) i] = noise (random);
            right[(std::size_t) i] = noise (random);
        }
        engine.process (params, left.data(), right.data(), block);
        for (int i = 0; i < block; ++i)
        {
            const float y = left[(std::size_t) i];
            if (b > 400) // past the start-up ramps and the first fill of the tanks
            {
                motion.largestStep = std::max (motion.largestStep, std::abs (y - 3.0f * y1 + 3.0f * y2 - y3));
                motion.rms += static_cast<double> (y) * y;
                ++counted;
            }
            y3 = y2;
            y2 = y1;
            y1 = y;
        }
    }
    motion.rms = std::sqrt (motion.rms / std::max (1L, counted));
    return motion;
}

dsp::BlockParameters smoothInput()
{
    auto params = lateOnly();
    params.highCut = 1000.0f;
    params.hiTone = -12.0f;
    return params;
}
} // namespace

TEST (LateDecay, EachBandDiesInItsOwnTimeInTheHallAndThePlate)
{
    const struct
    {
        const char* label;
        int space;
        double tolerance;
    } spaces[] = {
        { "Hall", 0, 0.25 },
        // The plate's strong allpasses in the loop stretch its low bands and
        // its top band beyond what the loop length alone predicts.
        { "Plate", 2, 0.35 },
    };

    const struct
    {
        const char* label;
        float decay;
        std::array<float, 6> ratios;
    } contours[] = {
        { "flat 2 s", 2.0f, { 1, 1, 1, 1, 1, 1 } },
        { "dark 2.5 s", 2.5f, { 2.0f, 1.5f, 1.0f, 0.6f, 0.4f, 0.25f } },
        { "bright 1.2 s", 1.2f, { 0.5f, 0.8f, 1.0f, 1.5f, 2.0f, 2.5f } },
    };

    for (const auto& space : spaces)
    for (const auto& contour : contours)
    {
        auto params = lateOnly();
        params.space = space.space;
        params.decay = contour.decay;
        params.bandRatio = contour.ratios;
        const float longest = contour.decay * *std::max_element (contour.ratios.begin(), contour.ratios.end());
        const auto response = impulseResponse (params, longest * 1.3 + 0.5);
        const auto analysis = analysis::analyseDecay (response, rate);

        analysis::BandTimes requested {};
        for (int band = 0; band < 6; ++band)
            requested[(std::size_t) band] = contour.decay * contour.ratios[(std::size_t) band];
        SCOPED_TRACE (std::string (space.label) + ", " + contour.label + "\n" + analysis::formatDecayTable (analysis, requested));

        // A loose bound: the measured figures go into the benchmark report, this
        // only catches a band that ignores its request.
        for (int band = 0; band < 6; ++band)
        {
            const auto& measured = analysis.bands[(std::size_t) band];
            ASSERT_NE (measured.fit, analysis::DecayFit::notReached) << "band " << band;
            EXPECT_NEAR (measured.rt60Seconds / requested[(std::size_t) band], 1.0, space.tolerance) << "band " << band;
        }
    }
}

TEST (SpaceChanges, SwitchingAndResizingNeverClick)
{
    // Reference: the largest step each network space makes on its own at the
    // two ends of the size range. Crossfades are linear over 120 ms and size
    // changes glide or crossfade over 60 ms, so a change may at most add the
    // steps of two overlapping tails: anything beyond 1.5 times the largest
    // steady step is a discontinuity.
    const int networkSpaces[] = { 0, 1, 3, 4, 5, 7 };
    Motion steady;
    double quietestSteadyRms = 1.0;
    for (const int space : networkSpaces)
        for (const float size : { 50.0f, 200.0f })
        {
            const auto motion = measureMotion (smoothInput(), 3000, [&] (auto& p, int) {
                p.space = space;
                p.size = size;
            });
            steady.largestStep = std::max (steady.largestStep, motion.largestStep);
            quietestSteadyRms = std::min (quietestSteadyRms, motion.rms);
        }

    // Two interleaved cycles leave tails time to build, and now and then put
    // a switch inside an earlier crossfade.
    const auto switching = measureMotion (smoothInput(), 3000, [&] (auto& p, int b) {
        if (b % 61 == 0 || b % 97 == 0)
            p.space = networkSpaces[(b / 61 + b / 97) % 6];
        if (b % 89 == 0)
            p.size = p.size < 100.0f ? 200.0f : 50.0f;
    });
    const auto resizing = measureMotion (smoothInput(), 2400, [] (auto& p, int b) {
        p.size = 50.0f + static_cast<float> ((b * 37) % 151);
    });

    for (const auto& [label, motion] : { std::pair { "switching", switching }, std::pair { "resizing", resizing } })
    {
        EXPECT_LT (motion.largestStep, 1.5f * steady.largestStep) << label << "; steady " << steady.largestStep;
        // Each switch loads an empty tank, so a busy switching pattern is quieter
        // than any steady space; it must still sound for the test to mean anything.
        EXPECT_GT (motion.rms, 0.1 * quietestSteadyRms) << label;
    }
}

TEST (SettingChanges, SingleSettingsNeverClickAt192kHz)
{
    // At 192 kHz the smooth test signal moves least per sample, so whatever
    // step a change leaves stands out most. Each setting flips every 0.2 s
    // and is held against the larger steady step of its two values: a new
    // loss solve that cut the loops' gain at once, a one-pole DUCK glide
    // starting at its steepest, and Nonlin's per-block allpass coefficients
    // and per-sample-share tap gains each stepped here, and nowhere at 48 kHz.
    constexpr double highRate = 192000.0;
    constexpr int blocks = 1600, flipEvery = 150;
    const std::array<float, 6> dark { 2.0f, 1.5f, 1.0f, 0.6f, 0.4f, 0.25f }, bright { 0.5f, 0.8f, 1.0f, 1.5f, 2.0f, 2.5f };
    struct Flip
    {
        const char* name;
        int space;
        std::function<void (dsp::BlockParameters&, bool)> set;
    };
    const Flip flips[] = {
        { "band ratios, Hall", 0, [&] (auto& p, bool second) { p.bandRatio = second ? bright : dark; } },
        { "band ratios, Plate", 2, [&] (auto& p, bool second) { p.bandRatio = second ? bright : dark; } },
        { "DUCK, Plate", 2, [] (auto& p, bool second) { p.duckAmount = second ? 100.0f : 0.0f; } },
        { "BLOOM, Nonlin", 6, [] (auto& p, bool second) { p.bloom = second ? 80.0f : 10.0f; } },
        { "DIFFUSION, Nonlin", 6, [] (auto& p, bool second) { p.diffusion = second ? 90.0f : 50.0f; } },
    };
    for (const auto& flip : flips)
    {
        auto params = smoothInput();
        params.space = flip.space;
        float steady = 0.0f;
        for (const bool second : { false, true })
        {
            auto held = params;
            flip.set (held, second);
            steady = std::max (steady, measureMotion (held, blocks, [] (auto&, int) {}, highRate).largestStep);
        }
        const auto changing = measureMotion (params, blocks, [&] (auto& p, int b) { flip.set (p, (b / flipEvery) % 2 == 1); },
                                             highRate);
        EXPECT_LT (changing.largestStep, 1.5f * steady) << flip.name << "; steady " << steady;
    }
}

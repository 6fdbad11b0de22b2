#include "engine/spaces/NonlinEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nimb::dsp
{
namespace
{
constexpr double kRate = 48000.0;

// Energy in dB of a stretch of the response, given in fractions of the window.
double stretchDb (const std::vector<float>& x, double window, double from, double to)
{
    const auto a = static_cast<size_t> (from * window * kRate), b = static_cast<size_t> (to * window * kRate);
    double sum = 1e-30;
    for (size_t i = a; i < b; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return 10.0 * std::log10 (sum / static_cast<double> (b - a));
}

// SLOPE 0 % reverses the tail (rising into a sudden end), 50 % gates it (flat,
// then a short fade), 100 % lets it fall naturally; nothing recirculates, so
// the response ends with the window.
TEST (NonlinEngine, EnvelopeFollowsTheSlopeAndEndsWithTheWindow)
{
    struct Case
    {
        float bloom;
        double lateOverEarlyDb; // second half of the window against the first, at least / at most
        double tolerance;
        double quietFrom, quietTo; // a stretch the envelope has faded in or out by
    };
    const Case cases[] = { { 0.0f, 30.0, 15.0, 0.0, 0.05 }, { 0.5f, 0.0, 3.0, 0.0, 0.0 }, { 1.0f, -30.0, 15.0, 0.95, 1.0 } };
    const float window = 0.4f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "bloom " << c.bloom);
        NonlinEngine engine;
        engine.prepare (kRate);
        engine.update (window, 1.0f, c.bloom, 0.5f);

        std::vector<float> left;
        float l, r;
        for (int n = 0; n < 2000; ++n) // let the tap gains settle on the new slope
            engine.process (0.0f, 0.0f, l, r);
        for (int n = 0; n < static_cast<int> ((window + 0.4) * kRate); ++n)
        {
            engine.process (n == 0 ? 1.0f : 0.0f, n == 0 ? 1.0f : 0.0f, l, r);
            left.push_back (l);
        }

        const double early = stretchDb (left, window, 0.1, 0.45);
        const double late = stretchDb (left, window, 0.5, 0.8);
        EXPECT_NEAR (late - early, c.lateOverEarlyDb, c.tolerance);

        const double loudest = std::max (early, late);
        if (c.quietTo > c.quietFrom)
        {
            EXPECT_LT (stretchDb (left, window, c.quietFrom, c.quietTo), loudest - 10.0) << "no fade";
        }
        // Only the input allpasses' short ringing may outlast the window.
        const double after = (window + 0.2) / window;
        EXPECT_LT (stretchDb (left, window, after, after + 0.2 / window), loudest - 60.0) << "sound after the window";
    }
}

// The taps glide slowly (0.05 samples per sample) so a moving DECAY never
// clicks; a cleared engine has nothing to glide from and must play the window
// it was asked for at once, not sweep there over seconds.
TEST (NonlinEngine, AClearedEngineTakesItsWindowAtOnce)
{
    struct Case
    {
        float playedWindow; // the window played and settled before the clear; 0 for a fresh engine
        float window;
    };
    const Case cases[] = { { 0.0f, 1.2f }, { 0.0f, 0.1f }, { 0.1f, 1.2f }, { 1.2f, 0.1f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "from " << c.playedWindow << " s to " << c.window << " s");
        NonlinEngine engine;
        engine.prepare (kRate);
        float l, r;
        if (c.playedWindow > 0.0f)
        {
            engine.update (c.playedWindow, 1.0f, 0.5f, 0.5f);
            for (int n = 0; n < static_cast<int> (2.0 * kRate); ++n)
                engine.process (n % 4000 == 0 ? 1.0f : 0.0f, 0.0f, l, r);
            engine.clear();
        }
        engine.update (c.window, 1.0f, 0.5f, 0.5f);

        if (c.playedWindow > 0.0f)
        {
            // The clear forgets in constant time; what the taps then read
            // must be zeroed in time, in blocks of any size.
            const int sizes[] = { 1, 7, 64, 300, 512 };
            std::vector<float> zeros (512, 0.0f), outL (512), outR (512);
            float loudest = 0.0f;
            for (int done = 0, k = 0; done < static_cast<int> (1.5 * kRate); ++k)
            {
                const int n = sizes[k % 5];
                engine.processBlock (zeros.data(), zeros.data(), outL.data(), outR.data(), n);
                for (int i = 0; i < n; ++i)
                    loudest = std::max ({ loudest, std::abs (outL[(size_t) i]), std::abs (outR[(size_t) i]) });
                done += n;
            }
            EXPECT_EQ (loudest, 0.0f) << "the history before the clear was heard";
        }

        std::vector<float> left;
        for (int n = 0; n < static_cast<int> ((c.window + 0.4) * kRate); ++n)
        {
            engine.process (n == 0 ? 1.0f : 0.0f, n == 0 ? 1.0f : 0.0f, l, r);
            left.push_back (l);
        }

        // A gated window: as loud in its second half as in its first, and
        // silent once the input allpasses' short ringing has passed.
        const double early = stretchDb (left, c.window, 0.1, 0.45);
        EXPECT_NEAR (stretchDb (left, c.window, 0.5, 0.85), early, 6.0);
        const double after = (c.window + 0.2) / c.window;
        EXPECT_LT (stretchDb (left, c.window, after, after + 0.2 / c.window), early - 60.0) << "sound after the window";
    }
}

} // namespace
} // namespace nimb::dsp

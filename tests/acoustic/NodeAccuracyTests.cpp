// The decay contour where it is promised: at the six solver nodes, measured
// with the analyser's node measure on several responses of one setting.
// A few cases of the grid; nimb-report --node-grid measures all of it.

#include "analysis/DecayAnalysis.h"
#include "engine/NimbEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace nimb;

namespace
{
constexpr int kBlock = 256;

// After a second of silence (ramps and decay solves settled), impulses into
// the left and the right input in turn, each followed by `seconds` of its
// response; both outputs of each are kept, so the low modes, which the
// modulation barely moves, beat differently in each.
std::vector<std::vector<float>> responses (const dsp::BlockParameters& params, double rate, double seconds, int impulses)
{
    auto engine = std::make_unique<dsp::NimbEngine>();
    engine->prepare (rate, kBlock);
    std::vector<float> left (kBlock), right (kBlock);
    const auto run = [&] (float inL, float inR) {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        left[0] = inL;
        right[0] = inR;
        engine->process (params, left.data(), right.data(), kBlock);
    };
    for (int b = static_cast<int> (rate / kBlock); b > 0; --b)
        run (0.0f, 0.0f);

    std::vector<std::vector<float>> out;
    const int blocks = static_cast<int> (std::ceil (seconds * rate / kBlock));
    for (int i = 0; i < impulses; ++i)
    {
        std::vector<float> l, r;
        for (int b = 0; b < blocks; ++b)
        {
            run (b == 0 && i % 2 == 0 ? 1.0f : 0.0f, b == 0 && i % 2 == 1 ? 1.0f : 0.0f);
            l.insert (l.end(), left.begin(), left.end());
            r.insert (r.end(), right.begin(), right.end());
        }
        out.push_back (std::move (l));
        out.push_back (std::move (r));
    }
    return out;
}
} // namespace

TEST (NodeAccuracy, EveryNodeDecaysWithinFivePercentOfItsRequest)
{
    const std::array<float, 6> flat { 1, 1, 1, 1, 1, 1 };
    const std::array<float, 6> dark { 2.0f, 1.5f, 1.0f, 0.7f, 0.5f, 0.3f };
    const struct
    {
        const char* label;
        int space;
        double rate;
        float decay;
        std::array<float, 6> ratios;
    } cases[] = {
        { "Hall, 48 kHz, flat 2 s", 0, 48000.0, 2.0f, flat },
        // The plate's allpasses hold the lows up to several times longer than their length.
        { "Plate, 48 kHz, flat 2 s", 2, 48000.0, 2.0f, flat },
        { "Room, 96 kHz, flat 2 s", 3, 96000.0, 2.0f, flat },
        // The top node closest to Nyquist, where a cubic read loses most.
        { "Ambience, 44.1 kHz, flat 2 s", 4, 44100.0, 2.0f, flat },
        { "Chamber, 48 kHz, dark 2.5 s", 1, 48000.0, 2.5f, dark },
    };

    for (const auto& c : cases)
    {
        dsp::BlockParameters params;
        params.space = c.space;
        params.mix = 100.0f;
        params.earlyLate = 100.0f;
        params.predelayMs = 0.0f;
        params.decay = c.decay;
        params.bandRatio = c.ratios;

        analysis::BandTimes requested {};
        for (int node = 0; node < 6; ++node)
            requested[(std::size_t) node] = c.decay * c.ratios[(std::size_t) node];
        const double longest = *std::max_element (requested.begin(), requested.end());
        const auto nodes = analysis::analyseNodeDecays (responses (params, c.rate, longest * 0.9 + 0.4, 4), c.rate);
        SCOPED_TRACE (std::string (c.label) + "\n" + analysis::formatNodeTable (nodes, requested));

        for (int node = 0; node < 6; ++node)
        {
            const auto& measured = nodes.nodes[(std::size_t) node];
            ASSERT_NE (measured.fit, analysis::DecayFit::notReached) << "node " << node;
            EXPECT_NEAR (100.0 * (measured.rt60Seconds / requested[(std::size_t) node] - 1.0), 0.0, 5.0) << "node " << node;
        }
    }
}

// Short lines with strong allpasses: the modulation moves each mode across
// much of the allpasses' ripple at the top of the spectrum while it decays,
// so a mode there does not keep the slow rate of a ripple's peak. A solver
// that stretches the band as if the modes stood still leaves the top node
// 7 to 9 % short. (The low nodes of so small a network hold a handful of
// modes that beat alike in every response; they are not checked here.)
TEST (NodeAccuracy, ModulatedModesOfShortLinesKeepTheTopNodesDecay)
{
    for (const double rate : { 48000.0, 96000.0 })
    {
        dsp::BlockParameters params;
        params.space = 4; // Ambience
        params.size = 50.0f;
        params.mix = 100.0f;
        params.earlyLate = 100.0f;
        params.predelayMs = 0.0f;
        params.decay = 2.0f;

        const auto nodes = analysis::analyseNodeDecays (responses (params, rate, 2.2, 4), rate);
        analysis::BandTimes requested {};
        requested.fill (2.0);
        SCOPED_TRACE (std::to_string (rate) + " Hz\n" + analysis::formatNodeTable (nodes, requested));
        for (const int node : { 4, 5 })
            EXPECT_NEAR (100.0 * (nodes.nodes[(std::size_t) node].rt60Seconds / 2.0 - 1.0), 0.0, 4.0) << "node " << node;
    }
}

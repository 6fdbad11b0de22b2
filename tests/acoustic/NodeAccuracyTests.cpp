// The decay contour where it is promised: at the six solver nodes, measured
// with the analyser's node measure on several responses of one setting.
// A few cases of the grid; nimb-report --node-grid measures all of it.

#include "analysis/DecayAnalysis.h"
#include "engine/NimbEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

using namespace nimb;

namespace
{
constexpr int kBlock = 256;

// After a second of silence (ramps and decay solves settled), impulses into
// the left and the right input in turn, each followed by `seconds` of its
// response; both outputs of each are kept, so the low modes, which the
// modulation barely moves, beat differently in each. With `before`, the
// engine first plays half a second of noise through those settings and then
// runs the measured ones over the sounding tail for five seconds, as a user
// who changes a setting while the reverb rings. That tail rings on under the
// new setting, as long as its longest band (a 20 s contour keeps it near the
// impulses' own level), and a band's filter would read a long neighbour's
// noise in a short band: a twin engine plays the same noise without the
// impulses, and the difference of the two is the impulses' response alone.
std::vector<std::vector<float>> responses (const dsp::BlockParameters& params, double rate, double seconds, int impulses,
                                           const dsp::BlockParameters* before = nullptr)
{
    // The twin hears the same noise and blocks, never the impulses.
    auto engine = std::make_unique<dsp::NimbEngine>();
    auto twin = before != nullptr ? std::make_unique<dsp::NimbEngine>() : nullptr;
    std::vector<float> left (kBlock), right (kBlock), twinLeft (kBlock), twinRight (kBlock);
    engine->prepare (rate, kBlock);
    if (twin != nullptr)
        twin->prepare (rate, kBlock);
    const auto run = [&] (float inL, float inR) {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        left[0] = inL;
        right[0] = inR;
        engine->process (params, left.data(), right.data(), kBlock);
        if (twin == nullptr)
            return;
        std::fill (twinLeft.begin(), twinLeft.end(), 0.0f);
        std::fill (twinRight.begin(), twinRight.end(), 0.0f);
        twin->process (params, twinLeft.data(), twinRight.data(), kBlock);
        for (int i = 0; i < kBlock; ++i)
        {
            left[(size_t) i] -= twinLeft[(size_t) i];
            right[(size_t) i] -= twinRight[(size_t) i];
        }
    };

    double settleSeconds = 1.0;
    if (before != nullptr)
    {
        std::mt19937 random (5);
        std::normal_distribution<float> noise (0.0f, 0.1f);
        for (int b = static_cast<int> (0.5 * rate / kBlock); b > 0; --b)
        {
            for (int i = 0; i < kBlock; ++i)
                left[(size_t) i] = right[(size_t) i] = noise (random);
            twinLeft = left;
            twinRight = right;
            engine->process (*before, left.data(), right.data(), kBlock);
            twin->process (*before, twinLeft.data(), twinRight.data(), kBlock);
        }
        settleSeconds = 5.0;
    }
    for (int b = static_cast<int> (settleSeconds * rate / kBlock); b > 0; --b)
        run (0.0f, 0.0f);

    std::vector<std::vector<float>> out;
    const int blocks = static_cast<int> (std::ceil (seconds * rate / kBlock));
    for (int i = 0; i < impulses; ++i)
    {
        std::vector<float> l, r;
        for (auto b = analysis::ensemblePauseBlocks (i, rate, kBlock); b > 0; --b)
            run (0.0f, 0.0f);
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

// The late field alone, fully wet, no predelay: what the node measure reads.
dsp::BlockParameters lateFieldOnly (int space, float decay, const std::array<float, 6>& ratios)
{
    dsp::BlockParameters params;
    params.space = space;
    params.mix = 100.0f;
    params.earlyLate = 100.0f;
    params.predelayMs = 0.0f;
    params.decay = decay;
    params.bandRatio = ratios;
    return params;
}

analysis::BandTimes requestedTimes (const dsp::BlockParameters& params)
{
    analysis::BandTimes requested {};
    for (int node = 0; node < 6; ++node)
        requested[(std::size_t) node] = params.decay * params.bandRatio[(std::size_t) node];
    return requested;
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
        float size = 100.0f;
    } cases[] = {
        { "Hall, 48 kHz, flat 2 s", 0, 48000.0, 2.0f, flat },
        // The plate's allpasses hold the lows up to several times longer than their length.
        { "Plate, 48 kHz, flat 2 s", 2, 48000.0, 2.0f, flat },
        { "Room, 96 kHz, flat 2 s", 3, 96000.0, 2.0f, flat },
        // The top node closest to Nyquist, where a cubic read loses most.
        { "Ambience, 44.1 kHz, flat 2 s", 4, 44100.0, 2.0f, flat },
        { "Chamber, 48 kHz, dark 2.5 s", 1, 48000.0, 2.5f, dark },
        // A band far shorter than the mid band, whose decay once sized the
        // plate's allpasses: what circulates inside them rang longer than
        // the low band asked (+14 %).
        { "Plate, 48 kHz, short low band 1.5 s", 2, 48000.0, 1.51f, { 0.55f, 1.15f, 1.03f, 1.1f, 0.78f, 1.95f } },
        // Lines at half their length beside allpasses that keep theirs: the
        // allpasses' ripple of loop delay held the 245 Hz band 12 % long.
        { "Room, 48 kHz, SIZE 50 %, flat 1 s", 3, 48000.0, 1.0f, flat, 50.0f },
        // A short decay whose shortest band is a third of the longest: a
        // network fitted to its mid band had loops too long for that band,
        // which read the first echoes' shape instead (+21 % at 63 Hz).
        { "Cathedral, 48 kHz, SIZE 149 %, short 0.56 s", 5, 48000.0, 0.56f, { 0.88f, 1.97f, 1.9f, 1.13f, 1.7f, 0.99f }, 149.0f },
        // A long plate: over a long decay the modulation carries each mode
        // across the diffusion allpasses' ripple (5.3 kHz once -5.9 %).
        { "Plate, 48 kHz, SIZE 134 %, long 13.8 s", 2, 48000.0, 13.79f, { 1.03f, 1.61f, 1.09f, 0.77f, 0.85f, 1.61f }, 134.0f },
        // Long bands between much shorter ones: the response still rises
        // through the node, the band's slowest modes outlast the rest, and
        // the band rang a quarter longer than its node (+26 % at 5.3 kHz,
        // +23 % at 2 kHz).
        { "Hall, 96 kHz, SIZE 145 %, peak at 5.3 kHz", 0, 96000.0, 2.5f, { 0.91f, 0.33f, 0.32f, 0.27f, 2.57f, 0.93f }, 145.0f },
        { "Chamber, 48 kHz, SIZE 189 %, peaks at 245 Hz and 2 kHz", 1, 48000.0, 0.93f, { 0.45f, 2.12f, 0.26f, 3.44f, 1.21f, 1.01f }, 189.0f },
        // A short band shrinks the Hall's lines to a fraction of their size;
        // inner taps left where the full-size lines had them read passes
        // back and replayed the early tail with those passes' loss missing
        // (+20 % at 693 Hz, +22 % at 19 kHz).
        { "Hall, 192 kHz, SIZE 84 %, short 0.66 s", 0, 192000.0, 0.66f, { 1.38f, 2.58f, 0.31f, 3.02f, 0.61f, 0.33f }, 84.0f },
        // Short bands beside a tenth of a second of input diffusion, which
        // they took for part of their decay (the Chamber: 245 Hz +13.6 %;
        // the Halls, their taps mended: 5.3 kHz +6.8 %, 19 kHz +12.9 %).
        { "Chamber, 96 kHz, SIZE 165 %, short low bands 0.49 s", 1, 96000.0, 0.49f, { 0.36f, 0.29f, 1.02f, 3.17f, 3.07f, 1.25f }, 165.0f },
        { "Hall, 96 kHz, SIZE 73 %, short 0.53 s", 0, 96000.0, 0.53f, { 1.16f, 0.46f, 0.82f, 0.8f, 0.28f, 0.33f }, 73.0f },
        { "Hall, 44.1 kHz, SIZE 158 %, short 0.52 s", 0, 44100.0, 0.52f, { 3.4f, 1.98f, 0.5f, 3.04f, 0.31f, 0.28f }, 158.0f },
    };

    for (const auto& c : cases)
    {
        auto params = lateFieldOnly (c.space, c.decay, c.ratios);
        params.size = c.size;
        const auto requested = requestedTimes (params);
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

// Contours drawn at random, each arriving as a user draws it: over the
// default setting's sounding tail, so the solves glide from the contour
// that was there. A shaped contour once kept the old contour's shape at the
// new gain and every band decayed about as fast as the shortest. The
// distribution of each contour's worst node is printed; two seeded draws of
// the ordinary range (each node 0.5 to 2 times DECAY), one near the default
// setting and one over the whole parameter range, must keep theirs.
// NIMB_CONTOUR_GRID=N measures N contours of the ordinary and N of the full
// ratio range (0.25 to 4) over the whole parameter range instead.
namespace
{
struct GridContour
{
    int space;
    double rate;
    float decay;
    std::array<float, 6> ratios;
    float size = 100.0f;
};

// Where contours are drawn from. The default setting's neighbourhood (DECAY
// 1 to 3.5 s at SIZE 100 %, 44.1 to 96 kHz) is cheap enough for every run;
// the whole range (DECAY 0.3 to 30 s, SIZE 50 to 200 %, 44.1 to 192 kHz)
// takes minutes per contour at its long end.
struct GridRange
{
    float lowestRatio, highestRatio;
    bool wholeParameterRange;
};

std::vector<GridContour> randomContours (unsigned seed, int count, GridRange range)
{
    constexpr int kDecayingSpaces[] = { 0, 1, 2, 3, 4, 5, 7 };
    constexpr double kRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    const std::size_t rates = range.wholeParameterRange ? 4 : 3;
    std::mt19937 random (seed);
    const auto uniform = [&] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (random); };
    const auto logUniform = [&] (double lo, double hi) { return std::exp2 (uniform (std::log2 (lo), std::log2 (hi))); };
    std::vector<GridContour> contours;
    for (int i = 0; i < count; ++i)
    {
        GridContour c {};
        c.space = kDecayingSpaces[random() % std::size (kDecayingSpaces)];
        c.rate = kRates[random() % rates];
        c.decay = static_cast<float> (range.wholeParameterRange ? logUniform (0.3, 30.0) : uniform (1.0, 3.5));
        for (auto& r : c.ratios)
            r = static_cast<float> (logUniform (range.lowestRatio, range.highestRatio));
        if (range.wholeParameterRange)
            c.size = static_cast<float> (uniform (50.0, 200.0));
        contours.push_back (c);
    }
    return contours;
}

// A contour's worst node: its error in percent and which node it is.
struct WorstNode
{
    double errorPercent = 1000.0;
    int node = -1;
};

WorstNode worstNodeOf (const GridContour& c, std::string& table)
{
    auto params = lateFieldOnly (c.space, c.decay, c.ratios);
    params.size = c.size;
    const auto requested = requestedTimes (params);
    const double longest = *std::max_element (requested.begin(), requested.end());
    dsp::BlockParameters before = params;
    before.decay = 2.0f;
    before.bandRatio = { 1, 1, 1, 1, 1, 1 };
    const auto nodes = analysis::analyseNodeDecays (responses (params, c.rate, longest * 0.9 + 0.4, 4, &before), c.rate);
    table = analysis::formatNodeTable (nodes, requested);
    const auto node = analysis::worstNode (nodes, requested);
    if (! node)
        return {};
    return { *analysis::nodeErrorPercent (nodes, requested, *node), *node };
}

struct Distribution
{
    double median, p95, largest;
    int withinFivePercent, count;
};

Distribution distributionOf (std::vector<double> magnitudes)
{
    std::sort (magnitudes.begin(), magnitudes.end());
    const auto at = [&] (double q) { return magnitudes[std::min (magnitudes.size() - 1, (size_t) std::ceil (q * magnitudes.size()) - 1)]; };
    const int within = (int) std::count_if (magnitudes.begin(), magnitudes.end(), [] (double m) { return m <= 5.0; });
    return { at (0.5), at (0.95), magnitudes.back(), within, (int) magnitudes.size() };
}

// Each contour's worst node, measured on every core.
std::vector<WorstNode> worstNodes (const std::vector<GridContour>& contours)
{
    std::vector<WorstNode> worst (contours.size());
    std::atomic<std::size_t> next { 0 };
    const auto work = [&] {
        std::string table;
        for (std::size_t i = next++; i < contours.size(); i = next++)
            worst[i] = worstNodeOf (contours[i], table);
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < std::max (1u, std::thread::hardware_concurrency()); ++t)
        workers.emplace_back (work);
    work();
    for (auto& w : workers)
        w.join();
    return worst;
}

Distribution measureGrid (const char* label, const std::vector<GridContour>& contours)
{
    constexpr const char* kNames[] = { "Hall", "Chamber", "Plate", "Room", "Ambience", "Cathedral", "Nonlin", "Nimb" };
    const auto worst = worstNodes (contours);
    std::vector<double> magnitudes;
    for (std::size_t i = 0; i < contours.size(); ++i)
    {
        const auto& c = contours[i];
        magnitudes.push_back (std::abs (worst[i].errorPercent));
        const double nodeHz = worst[i].node >= 0 ? analysis::kDecayNodeHz[(std::size_t) worst[i].node] : 0.0;
        std::printf ("[ contour  ] %s %s %.0f Hz DECAY %.2f s SIZE %.0f %% x %.2f %.2f %.2f %.2f %.2f %.2f: worst node %+.1f %% "
                     "(%.0f Hz)\n",
                     label, kNames[c.space], c.rate, c.decay, c.size, c.ratios[0], c.ratios[1], c.ratios[2], c.ratios[3],
                     c.ratios[4], c.ratios[5], worst[i].errorPercent, nodeHz);
    }
    const auto d = distributionOf (magnitudes);
    std::printf ("[ measured ] %s: %d contours, worst node median %.1f %%, 95th percentile %.1f %%, largest %.1f %%; "
                 "%d within 5 %%\n",
                 label, d.count, d.median, d.p95, d.largest, d.withinFivePercent);
    return d;
}
} // namespace

TEST (NodeAccuracy, RandomContoursDrawnOverASoundingTailAreMet)
{
    const char* requested = std::getenv ("NIMB_CONTOUR_GRID");
    if (requested != nullptr)
    {
        // The whole parameter range, the ordinary and the full ratio range
        // reported apart.
        const int count = std::max (1, std::atoi (requested));
        const auto ordinary = measureGrid ("0.5-2, whole range", randomContours (2027u, count, { 0.5f, 2.0f, true }));
        const auto full = measureGrid ("0.25-4, whole range", randomContours (4053u, count, { 0.25f, 4.0f, true }));
        // As measured over the first 250 of each draw on the impulses'
        // response alone (ordinary: median 2.4 %, 78 % within 5 %; full:
        // median 3.5 %, 68 %; the first 100 of each: 75 % and 68 %); meant
        // for grids of 100 or more, where one contour moves little.
        EXPECT_LE (ordinary.median, 3.0);
        EXPECT_GE (ordinary.withinFivePercent, 0.73 * ordinary.count);
        EXPECT_LE (full.median, 4.5);
        EXPECT_GE (full.withinFivePercent, 0.62 * full.count);
        return;
    }

    // The seeded draws as measured when this test was written; before the
    // gain glide landed, 8 of 10 contours near the default missed 5 % and
    // the worst by over 100 %.
    const auto nearDefault = measureGrid ("0.5-2", randomContours (2026u, 12, { 0.5f, 2.0f, false }));
    EXPECT_LE (nearDefault.median, 5.0);
    EXPECT_LE (nearDefault.largest, 15.0);
    const auto whole = measureGrid ("0.5-2, whole range", randomContours (2027u, 8, { 0.5f, 2.0f, true }));
    EXPECT_LE (whole.median, 3.0);
    EXPECT_LE (whole.largest, 8.0);
}

// A free decay cut short (the next sound came) is read over a short range of its decay curve,
// which holds the early reflections and the tail's build-up, and a short tail's whole decay lies
// in that uneven stretch. Held against the node decay of the same impulse responses, what such a
// reading claims must cover how far it strays: tails of several spaces and contours, each band's
// response cut where it has fallen 20 and 25 dB and read over less than 22 dB, and the whole
// response of bands that ring for less than half a second.

#include "realised-decay/ImpulseTruth.h"
#include "realised-decay/ProcessorRig.h"

#include "editor/analysis/DecayEstimatePool.h"
#include "editor/analysis/FreeDecayFit.h"
#include "editor/analysis/FreeDecayTracker.h"
#include "editor/analysis/NodeBandFilter.h"
#include "editor/analysis/RealisedDecayMeasure.h"
#include "engine/decay/AllpassBandDelay.h"
#include "engine/decay/DecayBands.h"
#include "engine/publishing/LightFifo.h"
#include "engine/spaces/SpaceIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace nimb;

namespace
{
constexpr double binSeconds = 0.004;
constexpr double pi = 3.14159265358979323846;

// The tail the display receives after an impulse into the left input, then one into the right,
// each as long as `seconds`.
std::vector<std::vector<float>> ringResponses (const realised::Setting& setting, double seconds)
{
    auto wet = setting;
    wet.extra.push_back ({ "mix", 100.0f });
    realised::ProcessorRig rig (wet);
    std::vector<float> left (512), right (512), tail (dsp::LightFifo::capacity);
    auto& fifo = rig.processor().getLightFifo();
    const auto run = [&] (float inLeft, float inRight, std::vector<float>* into) {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        left[0] = inLeft;
        right[0] = inRight;
        rig.process (left.data(), right.data(), 512);
        for (int got; (got = fifo.pop (tail.data(), (int) tail.size())) > 0;)
            if (into != nullptr)
                into->insert (into->end(), tail.begin(), tail.begin() + got);
    };

    for (int b = (int) (setting.rate / 512); b > 0; --b) // the ramps and the decay solver settle
        run (0.0f, 0.0f, nullptr);
    std::vector<std::vector<float>> responses (2);
    for (int side = 0; side < 2; ++side)
        for (int b = 0; b < (int) (seconds * setting.rate / 512); ++b)
            run (b == 0 && side == 0 ? 1.0f : 0.0f, b == 0 && side == 1 ? 1.0f : 0.0f, &responses[(size_t) side]);
    return responses;
}

// The band's energy in bins, both responses added, from where the tail arrives.
std::vector<double> bandBins (const std::vector<std::vector<float>>& responses, int band, double rate, double& bandwidthHz)
{
    const auto hzPerRadian = rate / (2.0 * pi);
    // Where the display's measure puts the band: around the solver's node.
    const auto node = dsp::nodeMeasurementBand (band, std::min (0.47 * rate, dsp::kSolverNodeHz[band]) / hzPerRadian);
    const auto lowHz = node.low * hzPerRadian, highHz = node.high * hzPerRadian;
    bandwidthHz = highHz - lowHz;
    const auto perBin = (size_t) std::lround (binSeconds * rate);
    std::vector<double> bins (responses.front().size() / perBin, 0.0);
    for (const auto& response : responses)
    {
        ui::NodeBandFilter filter;
        filter.design (lowHz, highHz, rate);
        for (size_t i = 0; i < bins.size() * perBin; ++i)
        {
            const auto y = filter.process (response[i]);
            bins[i / perBin] += y * y / (double) perBin;
        }
    }
    return bins;
}

// Where the band's level, smoothed over 20 ms, has fallen `fallDb` below its peak for good.
size_t cutWhereFallen (const std::vector<double>& bins, double fallDb)
{
    const auto peak = (size_t) (std::max_element (bins.begin(), bins.end()) - bins.begin());
    double level = bins[peak];
    for (size_t i = peak; i < bins.size(); ++i)
    {
        level += 0.2 * (bins[i] - level);
        if (level < bins[peak] * std::pow (10.0, -fallDb / 10.0))
            return i;
    }
    return bins.size();
}

// An impulse response is what every decay of the run shares: the same decay heard as many
// times as a band pools, where pooling divides only what scatters from one decay to the next.
ui::DecayEstimatePool::Pooled pooledAlike (const ui::FreeDecayEstimate& estimate)
{
    ui::DecayEstimatePool pool;
    for (int i = 0; i < ui::DecayEstimatePool::capacity; ++i)
        pool.add (estimate);
    return *pool.pooled();
}
} // namespace

TEST (RealisedDecayTruth, ADecayReadOverAShortRangeClaimsHowFarItStrays)
{
    using namespace nimb::spaces;
    const realised::Contour dark { 2.0f, 1.5f, 1.0f, 0.7f, 0.5f, 0.3f };
    struct Case
    {
        int space;
        float decay;
        bool darkContour;
        double rate = 48000.0;
    };
    const Case cases[] = { { cathedral, 1.0f, true },        { hall, 1.0f, true },        { nimbSpace, 1.0f, true },
                           { room, 1.0f, false },            { plate, 2.5f, false },      { chamber, 1.5f, false },
                           { ambience, 1.0f, true },         { hall, 2.5f, false },       { hall, 0.35f, true, 44100.0 },
                           { hall, 0.6f, true, 192000.0 },   { hall, 0.3f, false, 96000.0 }, { plate, 0.3f, false, 44100.0 },
                           { room, 0.35f, true, 192000.0 },  { cathedral, 0.6f, true },   { chamber, 0.3f, false, 96000.0 },
                           { nimbSpace, 0.35f, true, 44100.0 }, { ambience, 0.3f, false, 192000.0 } };

    std::vector<double> pulls, shortPulls;
    int shortShownOff = 0;
    std::string table;
    for (const auto& c : cases)
    {
        realised::Setting setting;
        setting.space = c.space;
        setting.decaySeconds = c.decay;
        setting.rate = c.rate;
        if (c.darkContour)
        {
            setting.contour = dark;
            setting.contourName = "dark";
        }
        const auto truth = realised::impulseTruth (setting);
        const auto responses = ringResponses (setting, 0.9 * setting.longestSeconds() + 0.3);

        for (int band = 0; band < realised::numBands; ++band)
        {
            // Decays shorter than this hold too few bins to read at all.
            const auto truthSeconds = realised::truthSeconds (truth, band);
            if (truthSeconds < 0.1)
                continue;
            double bandwidthHz = 0.0;
            const auto bins = bandBins (responses, band, setting.rate, bandwidthHz);
            // Cut where the band has fallen 20 and 25 dB, and a short tail's whole decay.
            for (const auto fallDb : { 20.0, 25.0, 0.0 })
            {
                const auto whole = fallDb == 0.0;
                if (whole && truthSeconds >= 0.5)
                    continue;
                const auto cut = whole ? std::min (bins.size(), (size_t) ui::FreeDecayTracker::maxBins) : cutWhereFallen (bins, fallDb);
                ui::FreeDecayStretch stretch;
                stretch.bins = bins.data();
                stretch.count = (int) cut;
                stretch.binSeconds = binSeconds;
                stretch.bandwidthHz = bandwidthHz;
                std::vector<double> scratch (3 * cut);
                const auto estimate = ui::fitFreeDecay (stretch, scratch.data());
                if (! estimate || (! whole && estimate->fittedSpanDb >= 22.0))
                    continue;
                const auto error = estimate->seconds() / truthSeconds - 1.0;
                const auto pull = error / estimate->totalSpread();
                const auto pooled = pooledAlike (*estimate);
                const auto pooledPull = error / pooled.relativeSpread;
                const auto shown = pooled.relativeSpread <= ui::RealisedDecayMeasure::sureSpread;
                (whole ? shortPulls : pulls).push_back (pull);
                if (whole)
                {
                    shortPulls.push_back (pooledPull);
                    shortShownOff += shown && std::abs (error) > 0.1 ? 1 : 0;
                }
                table += setting.label() + ", band " + std::to_string (band) + (whole ? ", whole" : ", cut at " + std::to_string ((int) fallDb) + " dB")
                         + ": span " + std::to_string (estimate->fittedSpanDb) + " dB, " + std::to_string (estimate->seconds()) + " s against "
                         + std::to_string (truthSeconds) + " s, pull " + std::to_string (pull) + (whole ? ", pooled " + std::to_string (pooledPull) : "")
                         + (shown ? ", shown" : "") + "\n";
            }
        }
    }

    SCOPED_TRACE (table);
    ASSERT_GE (pulls.size(), 15u);
    const auto over3 = std::count_if (pulls.begin(), pulls.end(), [] (double p) { return std::abs (p) > 3.0; });
    const auto over2 = std::count_if (pulls.begin(), pulls.end(), [] (double p) { return std::abs (p) > 2.0; });
    // The dark contours' third band (its neighbours ring longer below and shorter above) strays
    // most, by up to half: two to three spreads, never more.
    EXPECT_EQ (over3, 0);
    EXPECT_LE ((double) over2 / (double) pulls.size(), 0.25);

    // A short tail, read whole and pooled as often as a band pools: what every decay shares
    // stays in the spread, so no figure it would show is more than 10 % off and no pull beyond 3.
    ASSERT_GE (shortPulls.size(), 30u);
    EXPECT_EQ (shortShownOff, 0);
    EXPECT_EQ (std::count_if (shortPulls.begin(), shortPulls.end(), [] (double p) { return std::abs (p) > 3.0; }), 0);
}

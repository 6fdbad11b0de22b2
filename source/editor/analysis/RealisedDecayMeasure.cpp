#include "editor/analysis/RealisedDecayMeasure.h"

#include "engine/primitives/DenormalGuard.h"

#include "engine/decay/AllpassBandDelay.h"
#include "engine/decay/ShelfCascade.h"

#include <cmath>
#include <memory>

namespace nimb::ui
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double wetLevelSeconds = 0.01;

// The dry input has let go of the tail once its peak lies 40 dB below the tail's level (as a
// share of the tail's mean square), or below -120 dB of full scale.
constexpr double dryShareOfWetMeanSquare = 1.0e-8;
constexpr double silentDry = 1.0e-6;
} // namespace

void RealisedDecayMeasure::setSampleRate (double sampleRate) noexcept
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0) || std::abs (sampleRate - rate) <= 1.0)
        return;

    rate = sampleRate;

    // Where the solver meets each band's target, and the band the node is measured over.
    const auto cascade = std::make_unique<dsp::ShelfCascade<numBands>>();
    cascade->prepare (sampleRate);

    auto rungs = 1;
    for (int b = 0; b < numBands; ++b)
    {
        const auto band = dsp::nodeMeasurementBand (b, cascade->nodeOmegaOf (b));
        const auto lowerHz = band.low * sampleRate / (2.0 * pi);
        const auto upperHz = band.high * sampleRate / (2.0 * pi);

        // The lowest rung that still passes the whole band.
        auto rung = 0;
        while (rung + 1 < HalvingLadder::maxRungs
               && upperHz <= HalvingLadder::passbandFraction (rung + 1) * sampleRate / std::exp2 (rung + 1))
            ++rung;

        bandRung[(size_t) b] = rung;
        bands[(size_t) b].prepare (lowerHz, upperHz, sampleRate / std::exp2 (rung));
        rungs = std::max (rungs, rung + 1);
    }

    ladder.prepare (rungs);
    wetSmoothing = 1.0 - std::exp (-1.0 / (wetLevelSeconds * sampleRate));
    reset();
}

void RealisedDecayMeasure::reset() noexcept
{
    for (auto& band : bands)
        band.reset();
    ladder.reset();
    wetMeanSquare = 0.0;
    free = false;
    excited = false;
}

void RealisedDecayMeasure::setSuspended (bool shouldBeSuspended) noexcept
{
    if (shouldBeSuspended && ! suspended)
        endStretch (false);
    suspended = shouldBeSuspended;
}

void RealisedDecayMeasure::noteBreak() noexcept
{
    endStretch (false);
}

void RealisedDecayMeasure::beginStretch() noexcept
{
    for (auto& band : bands)
        band.beginStretch();
}

void RealisedDecayMeasure::endStretch (bool keep) noexcept
{
    for (auto& band : bands)
        band.endStretch (keep);
    free = false;
    excited = false;
}

void RealisedDecayMeasure::append (const float* wet, const float* dryLevels, int count) noexcept
{
    if (suspended || rate <= 0.0 || wet == nullptr || dryLevels == nullptr)
        return;

    // The band filters ring down into denormals in every silence after a tail; on the message
    // thread nothing flushes them unless this does.
    const nimb::dsp::DenormalGuard flushDenormals;

    for (int i = 0; i < count; ++i)
    {
        const auto x = (double) wet[i];
        wetMeanSquare += wetSmoothing * (x * x - wetMeanSquare);

        const auto dry = (double) dryLevels[i];
        const auto freeNow = dry <= silentDry || dry * dry <= dryShareOfWetMeanSquare * wetMeanSquare;

        if (freeNow != free)
        {
            if (freeNow && excited)
                beginStretch();
            else if (! freeNow)
                endStretch (true);
            free = freeNow;
        }
        excited = excited || ! freeNow;

        const auto reached = ladder.push (x, rungValues);
        for (int b = 0; b < numBands; ++b)
            if (bandRung[(size_t) b] <= reached)
                bands[(size_t) b].process (rungValues[(size_t) bandRung[(size_t) b]]);
    }

    // Each fit reads a few hundred bins; one per call spreads those ending together over frames.
    for (auto& band : bands)
        if (band.fitPending())
            break;
}

RealisedDecayMeasure::Reading RealisedDecayMeasure::reading (int band) const noexcept
{
    Reading r;
    if (suspended || band < 0 || band >= numBands)
        return r;

    if (const auto pooled = bands[(size_t) band].pool().pooled())
    {
        r.seconds = pooled->seconds;
        r.relativeSpread = pooled->relativeSpread;
        r.decays = pooled->decays;
        r.sure = pooled->relativeSpread <= sureSpread;
    }
    return r;
}
} // namespace nimb::ui

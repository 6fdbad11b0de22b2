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
constexpr double faintShare = 1.0e-8;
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
    letGo.prepare (sampleRate);
    reset();
}

void RealisedDecayMeasure::reset() noexcept
{
    for (auto& band : bands)
        band.reset();
    ladder.reset();
    letGo.reset();
}

void RealisedDecayMeasure::setSuspended (bool shouldBeSuspended) noexcept
{
    if (shouldBeSuspended && ! suspended)
        dropStretch();
    suspended = shouldBeSuspended;
}

void RealisedDecayMeasure::noteBreak() noexcept
{
    dropStretch();
}

void RealisedDecayMeasure::beginStretch() noexcept
{
    // A band 60 dB (per Hz) under the loudest holds nothing of the program: what rings there is
    // the tail's own noise or another band's leak.
    double loudest = 0.0;
    for (const auto& band : bands)
        loudest = std::max (loudest, band.recentDensity());
    for (auto& band : bands)
        band.beginStretch (letGo.excitationSeconds(), faintShare * loudest);
}

void RealisedDecayMeasure::endStretch (bool keep) noexcept
{
    for (auto& band : bands)
        band.endStretch (keep);
}

void RealisedDecayMeasure::dropStretch() noexcept
{
    endStretch (false);
    letGo.reset();
}

void RealisedDecayMeasure::followMarks (const nimb::dsp::LightFifo::TailMarks& marks) noexcept
{
    if (marks.settings != lastMarks.settings)
        forgetPools();
    if (marks.breaks != lastMarks.breaks || marks.settings != lastMarks.settings || ! marks.settled)
        dropStretch();
    lastMarks = marks;
}

void RealisedDecayMeasure::forgetPools() noexcept
{
    for (auto& band : bands)
        band.forgetDecays();
}

void RealisedDecayMeasure::append (const float* wet, const float* dryLevels, int count,
                                   const nimb::dsp::LightFifo::TailMarks& marks) noexcept
{
    if (suspended || rate <= 0.0 || wet == nullptr || dryLevels == nullptr)
        return;

    followMarks (marks);

    // The band filters ring down into denormals in every silence after a tail; on the message
    // thread nothing flushes them unless this does.
    const nimb::dsp::DenormalGuard flushDenormals;

    for (int i = 0; i < count; ++i)
    {
        const auto x = (double) wet[i];

        // A tail still following its settings is no free decay, and nothing before it one to
        // start from.
        if (! marks.settled)
            letGo.reset();
        else if (const auto change = letGo.push (x, (double) dryLevels[i]); change == LetGoWatch::Change::letGo)
            beginStretch();
        else if (change == LetGoWatch::Change::returned)
            endStretch (true);

        const auto reached = ladder.push (x, rungValues);
        for (int b = 0; b < numBands; ++b)
            if (bandRung[(size_t) b] <= reached)
                bands[(size_t) b].process (rungValues[(size_t) bandRung[(size_t) b]]);
    }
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

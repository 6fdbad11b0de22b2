/*
 * Holds a late field on each of five settings in turn for one second, feeding it noise, and after
 * every block's setup evaluates the space's applied shelf cascades on a dense frequency grid to
 * find the largest loop gain in dB. The field is never reset between settings, so the glides from
 * one into the next are inspected as well. A cascade whose applied solution has not moved since
 * its last look is skipped, except in each setting's last block, which records the settled gain.
 * It also tracks the solver's own bound and, for Nimb, the regeneration layer's loop gain while it
 * runs.
 */
#include "LoopGainSurvey.h"

#include "CascadeResponse.h"
#include "EngineRender.h"
#include "ReportCases.h"

#include "engine/LateField.h"
#include "engine/NimbEngine.h"
#include "engine/spaces/SpaceTunings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace nimb::report
{
namespace
{
struct SurveySetting
{
    const Contour* contour;
    float size;
};

// Every contour at the default size, then the flat one at both ends of the
// size range, so the glides between all of them are inspected too.
const std::array<SurveySetting, 5> kSettings { { { &kContours[0], 100.0f },
                                                 { &kContours[1], 100.0f },
                                                 { &kContours[2], 100.0f },
                                                 { &kContours[0], 200.0f },
                                                 { &kContours[0], 50.0f } } };

bool playsSpace (const dsp::FdnTank& tank, int space)
{
    // A tank plays the space only when its tuning is bytewise identical to that space's entry in
    // spaceTunings.
    return std::memcmp (&tank.tuning(), &dsp::spaceTunings[(std::size_t) space], sizeof (dsp::SpaceTuning)) == 0;
}

// A tank prepared for a space it has not yet played still holds the cascade
// it was built with: every gain 0 dB, never solved, in no loop that sounds.
// No solved loss is 0 dB in every band, so that state marks it.
bool neverApplied (const dsp::ShelfCascade<6>::Solution& applied)
{
    return std::all_of (applied.begin(), applied.end(), [] (float db) { return db == 0.0f; });
}

struct CascadeRef
{
    const dsp::ShelfCascade<6>* cascade;
    const dsp::ShelfCascade<6>::Solution* applied;
    std::string name;
};

std::vector<CascadeRef> cascadesOf (const dsp::LateField& field, int space)
{
    std::vector<CascadeRef> refs;
    if (space == kPlateSpace)
    {
        for (int half = 0; half < 2; ++half)
            refs.push_back ({ &field.plateTank().cascade (half), &field.plateTank().appliedSolution (half),
                              "plate half " + std::to_string (half) });
        return refs;
    }
    // Either of the two tanks may be playing the space; only lines whose cascade has been solved
    // at least once are listed.
    for (int t = 0; t < 2; ++t)
        if (playsSpace (field.tank (t), space))
            for (int line = 0; line < dsp::FdnTank::kLines; ++line)
                if (! neverApplied (field.tank (t).appliedSolution (line)))
                    refs.push_back ({ &field.tank (t).cascade (line), &field.tank (t).appliedSolution (line),
                                      "tank " + std::to_string (t) + " line " + std::to_string (line) });
    return refs;
}
} // namespace

std::string surveySettingName (int index)
{
    const auto& setting = kSettings[(std::size_t) index];
    std::ostringstream name;
    name << setting.contour->name << ", size " << setting.size << " %";
    return name.str();
}

LoopGainSurvey surveyLoopGains (int space, double sampleRate)
{
    LoopGainSurvey survey;
    survey.space = space;
    survey.sampleRate = sampleRate;

    auto field = std::make_unique<dsp::LateField>();
    field->prepare (sampleRate, kBlockSize);
    const DenseFrequencyGrid grid (sampleRate);

    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    std::vector<float> inL (kBlockSize), inR (kBlockSize), ones (kBlockSize, 1.0f);
    std::vector<float> outL (kBlockSize), outR (kBlockSize);
    const dsp::LateField::BlockInput input { inL.data(), inR.data(), inL.data(), inR.data(), ones.data() };

    // Only a cascade whose applied solution moved needs a new look.
    std::vector<std::pair<const void*, dsp::ShelfCascade<6>::Solution>> lastSeen;
    // Matches cascades by address; returns true only when this cascade was seen before with an
    // identical solution, and records the current solution either way, so each call compares
    // against the latest one.
    const auto alreadySeen = [&] (const CascadeRef& ref) {
        for (auto& [cascade, solution] : lastSeen)
            if (cascade == ref.cascade)
            {
                const bool same = solution == *ref.applied;
                solution = *ref.applied;
                return same;
            }
        lastSeen.emplace_back (ref.cascade, *ref.applied);
        return false;
    };

    // One second of blocks: at 48 kHz, 187.5 rounds to 188 blocks of 256.
    const int holdBlocks = static_cast<int> (std::lround (1.0 * sampleRate / kBlockSize));
    for (int s = 0; s < (int) kSettings.size(); ++s)
    {
        auto params = contourParameters (space, *kSettings[(std::size_t) s].contour);
        params.size = kSettings[(std::size_t) s].size;
        const auto control = dsp::NimbEngine::makeTankControl (params, 0.0f);

        for (int b = 0; b < holdBlocks; ++b)
        {
            // Inspection happens between this setup and the block's processing below, so the
            // cascades read are the ones set up for this block.
            field->setupBlock (space, control, params.decay);
            const bool last = b == holdBlocks - 1;
            // Starts from minus infinity for the max below; if no cascade is listed, the setting's
            // settled value stays there.
            if (last)
                survey.settledDb[(std::size_t) s] = -std::numeric_limits<double>::infinity();

            for (const auto& ref : cascadesOf (*field, space))
            {
                // In the last block every listed cascade is evaluated, changed or not, so
                // settledDb covers all of them.
                if (alreadySeen (ref) && ! last)
                    continue;
                double atHz = 0.0;
                const double db = grid.largestGainDb (*ref.cascade, &atHz);
                ++survey.inspections;
                // The solver's bound is taken over the same inspected cascades, beside the grid
                // maximum.
                survey.largestBoundDb = std::max (survey.largestBoundDb, ref.cascade->wholeRangeBoundDb (*ref.applied));
                if (last)
                    survey.settledDb[(std::size_t) s] = std::max (survey.settledDb[(std::size_t) s], db);
                // Only a strictly larger gain moves the location, so the first place a maximum
                // appeared is kept.
                if (db > survey.largestDb)
                {
                    survey.largestDb = db;
                    std::ostringstream where;
                    where << ref.name << " at " << std::lround (atHz) << " Hz, " << surveySettingName (s);
                    survey.largestWhere = where.str();
                }
            }

            if (space == kNimbSpace)
                for (int t = 0; t < 2; ++t)
                    if (playsSpace (field->tank (t), space) && field->tank (t).regeneration().isRunning())
                        survey.regenerationLoopGain = std::max (survey.regenerationLoopGain.value_or (0.0),
                                                                (double) field->tank (t).regeneration().wholeLoopGain());

            for (int i = 0; i < kBlockSize; ++i)
            {
                // Noise with standard deviation 0.1 from a fixed seed keeps every run identical.
                inL[(std::size_t) i] = noise (random);
                inR[(std::size_t) i] = noise (random);
            }
            field->processBlock (input, outL.data(), outR.data(), kBlockSize);
        }
    }
    return survey;
}

} // namespace nimb::report

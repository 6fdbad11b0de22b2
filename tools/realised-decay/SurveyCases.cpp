/*
 * Lists the survey cases and turns each into figures. surveyProgram builds a case's program from
 * its kind, seed and level, then adds a tail and a noise floor. runSurveyCase plays that program
 * through the display and judges each stretch of the timeline against impulse-response truth for
 * the settings in force at the time. When a folder is given, the ring is also written out with
 * recordRing.
 */
#include "realised-decay/SurveyCases.h"

#include "realised-decay/ImpulseTruth.h"
#include "realised-decay/RingRecording.h"

#include "engine/spaces/SpaceIndex.h"

namespace nimb::realised
{
namespace
{
// Only the space, DECAY and extra parameters are set; rate, contour and host block keep Setting's
// defaults (48 kHz, flat, 512).
Setting setting (int space, float decay, std::vector<ParameterValue> extra = {})
{
    Setting s;
    s.space = space;
    s.decaySeconds = decay;
    s.extra = std::move (extra);
    return s;
}

SurveyCase make (std::string label, std::string kind, ProgramKind program, Setting s, double seconds, unsigned seed)
{
    SurveyCase c;
    c.label = std::move (label);
    c.kind = std::move (kind);
    c.program = program;
    c.setting = std::move (s);
    c.seconds = seconds;
    c.seed = seed;
    return c;
}
} // namespace

std::vector<SurveyCase> surveyCases()
{
    using namespace nimb::spaces;
    using K = ProgramKind;
    std::vector<SurveyCase> cases;

    // Each case has its own seed except the quiet, dither and hiss variants below. They reuse seed
    // 11 with the same kind, length and setting as this case, so they differ from it only in level
    // or floor.
    cases.push_back (make ("drum loop, Hall 2 s", "drum loop", K::drumLoop, setting (hall, 2.0f), 24.0, 11));
    cases.push_back (make ("drum loop, Room 1 s", "drum loop", K::drumLoop, setting (room, 1.0f), 20.0, 12));
    cases.push_back (make ("drum loop, Nimb 2.5 s", "drum loop", K::drumLoop, setting (nimbSpace, 2.5f), 24.0, 13));
    {
        auto c = make ("drum loop, Cathedral 3 s, dark", "drum loop", K::drumLoop, setting (cathedral, 3.0f), 30.0, 14);
        // The low bands ring longest: under DECAY 3 s this runs from 6 s at node 0 down to 0.9 s
        // at node 5.
        c.setting.contour = { 2.0f, 1.5f, 1.0f, 0.7f, 0.5f, 0.3f };
        c.setting.contourName = "dark";
        cases.push_back (c);
    }
    cases.push_back (make ("drum loop, Hall 2.5 s, DUCK 50 %", "DUCK 50 %", K::drumLoop,
                           setting (hall, 2.5f, { { "duckAmount", 50.0f } }), 24.0, 15));
    {
        auto c = make ("drum loop, Hall 2 s, SIZE 100 to 160 to 70 %", "SIZE moved", K::drumLoop, setting (hall, 2.0f), 30.0, 16);
        // SIZE goes to 160 at 10 s and to 70 at 20 s; runSurveyCase judges each stretch against
        // the truth of the settings in force.
        c.changes = { { 10.0, { "size", 160.0f } }, { 20.0, { "size", 70.0f } } };
        cases.push_back (c);
    }
    {
        auto c = make ("30 ms hits every 3 s, Plate 2.5 s, PREDELAY 40 ms", "PREDELAY 40 ms", K::isolatedHits,
                       setting (plate, 2.5f, { { "predelay", 40.0f } }), 24.0, 17);
        // The spacing is passed to makeProgram, which sets how far apart the hits fall.
        c.spacingSeconds = 3.0;
        cases.push_back (c);
    }
    {
        auto c = make ("30 ms hits every 4 s, Hall 2 s, PREDELAY 500 ms", "PREDELAY 500 ms", K::isolatedHits,
                       setting (hall, 2.0f, { { "predelay", 500.0f } }), 24.0, 18);
        c.spacingSeconds = 4.0;
        cases.push_back (c);
    }
    {
        // With 1.5 s gaps under a 6 s decay, each hit arrives long before the previous tail has
        // died.
        auto c = make ("30 ms hits every 1.5 s, Cathedral 6 s", "short gaps", K::isolatedHits, setting (cathedral, 6.0f), 24.0, 19);
        c.spacingSeconds = 1.5;
        cases.push_back (c);
    }
    cases.push_back (make ("legato pad, Hall 2.5 s", "legato pad", K::pad, setting (hall, 2.5f), 30.0, 20));
    cases.push_back (make ("legato pad, Cathedral 6 s", "legato pad", K::pad, setting (cathedral, 6.0f), 40.0, 21));
    {
        auto c = make ("drum loop at -40 dBFS, Hall 2 s", "quiet -40 dBFS", K::drumLoop, setting (hall, 2.0f), 24.0, 11);
        c.peakDb = -40.0;
        cases.push_back (c);
    }
    {
        auto c = make ("drum loop, 16-bit dither, Hall 2 s", "dither floor", K::drumLoop, setting (hall, 2.0f), 24.0, 11);
        c.floor = SurveyCase::Floor::dither;
        cases.push_back (c);
    }
    {
        auto c = make ("drum loop, hiss -80 dBFS, Hall 2 s", "hiss -80 dBFS", K::drumLoop, setting (hall, 2.0f), 24.0, 11);
        c.floor = SurveyCase::Floor::hiss80;
        cases.push_back (c);
    }

    // Never used while the measure was tuned.
    {
        auto c = make ("speech, Hall 2 s", "speech", K::speech, setting (hall, 2.0f), 30.0, 31);
        c.heldOut = true;
        cases.push_back (c);
    }
    {
        auto c = make ("speech, Chamber 1.2 s, 16-bit dither", "speech", K::speech, setting (chamber, 1.2f), 30.0, 32);
        c.floor = SurveyCase::Floor::dither;
        c.heldOut = true;
        cases.push_back (c);
    }
    {
        auto c = make ("music, Plate 2.5 s", "music", K::music, setting (plate, 2.5f), 30.0, 33);
        c.heldOut = true;
        cases.push_back (c);
    }
    {
        auto c = make ("music at -30 dBFS, Room 1.5 s", "quiet -30 dBFS", K::music, setting (room, 1.5f), 30.0, 34);
        c.peakDb = -30.0;
        c.heldOut = true;
        cases.push_back (c);
    }
    return cases;
}

Program surveyProgram (const SurveyCase& c, double& programSeconds)
{
    auto program = makeProgram (c.program, c.setting.rate, c.seconds, c.seed, c.spacingSeconds);
    // The material is scaled to its peak before the tail and floor go on.
    setPeak (program, c.peakDb);
    // programSeconds marks the end of the material, before the tail.
    programSeconds = program.seconds();
    const auto predelay = c.setting.extraOr ("predelay", 20.0f) / 1000.0;
    // The tail is the predelay (given in ms, 20 when absent) plus 1.1 times the longest band plus
    // 0.5 s. Hall 2 s with PREDELAY 500 ms gets 0.5 + 2.2 + 0.5 = 3.2 s.
    appendSilence (program, predelay + c.setting.longestSeconds() * 1.1 + 0.5);
    // The floor is added after the tail, so it lies under material and tail alike. The seed plus
    // 1000 keeps its noise apart from the material's.
    if (c.floor == SurveyCase::Floor::dither)
        addDitherFloor (program, c.seed + 1000);
    else if (c.floor == SurveyCase::Floor::hiss80)
        addHiss (program, -80.0, c.seed + 1000);
    return program;
}

CaseFigures runSurveyCase (const SurveyCase& c, const std::string& ringFolder, std::string* ringError)
{
    double programSeconds = 0.0;
    const auto program = surveyProgram (c, programSeconds);
    const auto timeline = playThroughDisplay (c.setting, program, programSeconds, c.changes, ! ringFolder.empty());
    // A failed recording does not stop the assessment. Its message is kept only when ringError is
    // given.
    if (! ringFolder.empty())
        if (auto error = recordRing (ringFolder, c, timeline, impulseTruth (c.setting)); ! error.empty() && ringError != nullptr)
            *ringError = std::move (error);

    // Each stretch between changes against the impulse responses of its own settings.
    std::vector<TruthSpan> truths { { 0.0, impulseTruth (c.setting) } };
    // moved builds up every change in turn, so the second SIZE stretch carries size 160 then 70,
    // and extraOr yields 70.
    auto moved = c.setting;
    for (const auto& change : c.changes)
    {
        moved.extra.push_back (change.value);
        truths.push_back ({ change.atSeconds, impulseTruth (moved) });
    }
    // truths is in time order, which assess relies on when it takes the last span begun.
    return assess (c.label, timeline, truths);
}
} // namespace nimb::realised

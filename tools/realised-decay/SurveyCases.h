#pragma once

// The kinds of session the live decay measure is judged on, each against the true node decays
// of its setting: drums, speech, a pad, music, quiet programs, floors of dither and hiss, the
// ducker at work, SIZE moved while playing, long and short predelays. Some kinds never shaped
// the measure's tuning (`heldOut`): they tell whether it holds on material it was not made on.

#include "realised-decay/LiveRun.h"
#include "realised-decay/ProgramMaterial.h"
#include "realised-decay/TruthFigures.h"

#include <string>
#include <vector>

namespace nimb::realised
{
struct SurveyCase
{
    std::string label;
    std::string kind; // the row of the summary it counts in
    ProgramKind program = ProgramKind::drumLoop;
    Setting setting;
    double seconds = 30.0;
    double spacingSeconds = 0.5;
    double peakDb = -1.0;
    enum class Floor
    {
        none,
        dither,
        hiss80
    } floor = Floor::none;
    std::vector<TimedChange> changes;
    unsigned seed = 1;
    bool heldOut = false;
};

std::vector<SurveyCase> surveyCases();

/** The case's program: the material, its tail (long enough for the longest band to fall
    60 dB) and its floor under both. Sets `programSeconds` to where the material ends. */
Program surveyProgram (const SurveyCase& c, double& programSeconds);

/** Plays the case through the display's measure and holds it against its impulse responses.
    With a `ringFolder` the ring is also written there (see recordRing); what went wrong with
    that goes into `ringError`. */
CaseFigures runSurveyCase (const SurveyCase& c, const std::string& ringFolder = {}, std::string* ringError = nullptr);
} // namespace nimb::realised

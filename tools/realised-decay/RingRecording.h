#pragma once

// A survey case's ring as the display received it, kept for a look outside the plug-in: the
// tail and what entered the tank beside it (raw 32-bit floats, native byte order, one file
// each) and a text file with the case, its rate, where its program ends and the true node
// decays. Input and output side by side let a new way of measuring be tried on the very
// program the survey judges.

#include "realised-decay/LiveRun.h"

#include "analysis/DecayAnalysis.h"

#include <string>

namespace nimb::realised
{
struct SurveyCase;

/** Writes FOLDER/NAME.tail.f32, NAME.feed.f32 and NAME.txt, NAME the case's label with every
    character but letters and digits made '_'. Returns an error, or nothing when all three were
    written; a file already there is never replaced. */
std::string recordRing (const std::string& folder, const SurveyCase& c, const Timeline& timeline,
                        const nimb::analysis::NodeDecays& truth);
} // namespace nimb::realised

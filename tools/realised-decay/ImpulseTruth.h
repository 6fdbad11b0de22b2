#pragma once

// The decay each node really has under a setting, measured independently of any live measure:
// impulse responses rendered through the processor with the same settings (wet only, the ducker
// off, nothing frozen), their node decays measured offline.

#include "realised-decay/RealisedDecaySetting.h"

#include "analysis/DecayAnalysis.h"

namespace nimb::realised
{
/** Four impulses, into the left and the right input in turn, each output of each kept. */
nimb::analysis::NodeDecays impulseTruth (const Setting& setting);

/** The true decay of `band`, or 0 when the responses do not decay far enough to tell. */
double truthSeconds (const nimb::analysis::NodeDecays& truth, int band);
} // namespace nimb::realised

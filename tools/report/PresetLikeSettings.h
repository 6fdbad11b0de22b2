#pragma once

// Complete settings of the kind a preset recalls, one per space, for the
// automation measurements: a jump between two of them moves nearly every
// parameter at once.

#include "engine/BlockParameters.h"

#include <vector>

namespace nimb::report
{

// Each entry starts from `base` (the signal conditioning of the measurement)
// and sets space, decay, contour, size, bloom, diffusion, modulation, era,
// early/late balance, predelay, low cut, low tone, width, trim and the Nimb
// controls.
std::vector<dsp::BlockParameters> presetLikeSettings (const dsp::BlockParameters& base);

} // namespace nimb::report

#pragma once

// Which single parameter makes the output step: each one flipped between two
// values on its own, measured like the other automation (see AutomationSteps.h).

#include "AutomationSteps.h"

#include <string>
#include <vector>

namespace nimb::report
{

struct ParameterSteps
{
    int space = 0;
    double sampleRate = 0.0;
    // scenario: the parameter and its two values; steady: the larger of the
    // two values held.
    std::vector<StepFigure> rows;
};

// The spaces broken down: one network space, the plate, the multitap and Nimb
// (whose own controls are flipped too).
inline const std::vector<int> kBreakdownSpaces { 0, 2, 6, 7 };

ParameterSteps measureParameterSteps (int space, double sampleRate);

} // namespace nimb::report

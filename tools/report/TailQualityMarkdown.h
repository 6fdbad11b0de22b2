#pragma once

// The report's section on tail quality beside a peer, and its goal line.

#include "TailQuality.h"

#include <string>

namespace nimb::report
{

// The build-up under this counts as quick enough for the spaces with a delay network.
constexpr double kBuildUpGoalSeconds = 0.1;

std::string tailQualityMarkdown (const TailQualityResults& results);

// One row of the goals table: the slowest late-field build-up as set against kBuildUpGoalSeconds.
std::string tailQualityGoalRow (const TailQualityResults& results);

} // namespace nimb::report

#pragma once

// The report's README.md: goals and outcome first, then every table, the
// plots and how the figures were taken.

#include "ReportResults.h"

#include <string>

namespace nimb::report
{

struct PlotFiles
{
    std::vector<std::string> decayCurves;  // per space, in kSpaces order
    std::vector<std::string> spectrograms; // per space
    std::string echoDensity;
};

std::string markdownSummary (const ReportResults& results, const PlotFiles& plots, int threads);

// File-name stem of a space, e.g. "cathedral".
std::string spaceStem (int space);

} // namespace nimb::report

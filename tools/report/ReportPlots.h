#pragma once

// Draws every figure of the report into PNG files in one directory.

#include "MarkdownSummary.h"
#include "ReportResults.h"

#include <juce_core/juce_core.h>

namespace nimb::report
{

// Returns the file names written (relative to `directory`); throws
// std::runtime_error when a file cannot be written.
PlotFiles writePlots (const ReportResults& results, const juce::File& directory);

} // namespace nimb::report

#pragma once

// Everything the acoustic report measures, gathered before it is written.

#include "AutomationSteps.h"
#include "DecayMeasurement.h"
#include "LoopGainSurvey.h"
#include "NonlinWindow.h"
#include "ParameterSteps.h"
#include "TailQuality.h"

#include <functional>
#include <string>
#include <vector>

namespace nimb::report
{

struct ReportResults
{
    // Every space x rate x contour; impulse responses kept at the plot rate.
    std::vector<DecayMeasurement> decays;
    std::vector<NonlinWindow> nonlinWindows;
    // Every space with loop cascades x rate.
    std::vector<LoopGainSurvey> loopGains;
    // Per rate.
    std::vector<AutomationSteps> automation;
    // Single parameters flipped, per space of kBreakdownSpaces, at the plot rate.
    std::vector<ParameterSteps> parameterSteps;
    // Hall and Room beside the peer, and the build-up of the delay-network spaces.
    TailQualityResults tailQuality;
    double wallSeconds = 0.0;

    const DecayMeasurement* decay (int space, double sampleRate, int contour) const;
};

// Runs every measurement, spread over `threads` worker threads; `progress`
// is called with a short line as each job finishes.
ReportResults measureEverything (int threads, const std::function<void (const std::string&)>& progress);

} // namespace nimb::report

#pragma once

// How hard the output steps when settings jump: the largest third difference
// (y[n] - 3y[n-1] + 3y[n-2] - y[n-3]) of the output while band-limited noise
// plays through a dark wet path. The steady signal's third difference is
// small, while a discontinuity of any size shows in it at full height, so a
// change is compared with the largest step the same settings make when held.

#include "engine/BlockParameters.h"
#include "engine/NimbEngine.h"

#include <array>
#include <functional>
#include <string>

namespace nimb::report
{

struct Motion
{
    float largestStep = 0.0f;
    double rms = 0.0;
};

// Runs `seconds` of noise, calling change (params, block) and then, when
// given, act (engine, block) before every block; the first two seconds (ramps,
// first fill of the tanks) are not counted.
Motion measureMotion (double sampleRate, dsp::BlockParameters params, double seconds,
                      const std::function<void (dsp::BlockParameters&, int)>& change,
                      const std::function<void (dsp::NimbEngine&, int)>& act = {});

// Late field only, fully wet, with the send low-passed at 1 kHz and the high
// tone shelf at -12 dB, so the wet signal moves smoothly.
dsp::BlockParameters smoothWetPath();

struct StepFigure
{
    std::string scenario;
    double steadyStep = 0.0;  // the reference: largest step of the settings held
    double changeStep = 0.0;  // largest step while they change
    double steadyRms = 0.0;   // quietest steady run of the reference
    double changeRms = 0.0;

    double ratio() const noexcept { return steadyStep > 0.0 ? changeStep / steadyStep : 0.0; }
};

// Anything beyond this multiple of the steady step is a discontinuity: a
// crossfade or glide may at most add the steps of two overlapping tails.
constexpr double kClickRatio = 1.5;

struct AutomationSteps
{
    double sampleRate = 0.0;
    StepFigure spaceSwitches;
    std::array<StepFigure, 8> sizeJumps; // per space
    StepFigure presetJumps;
    StepFigure compareSwitches; // new settings and the tail cleared, as an A/B switch does
};

AutomationSteps measureAutomationSteps (double sampleRate);

} // namespace nimb::report

#pragma once

// Every network space (our Hall and Room beside Dragonfly's) at a decay of 2 s, wet only: how soon
// each tail turns into noise, its largest recurring spectral peak and its
// channels' correlation in the lows; and how soon the tail of every space with
// a delay network builds up under the settings that shape it.

#include "TailMeasures.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nimb::report
{

constexpr double kTailSampleRate = 48000.0;
// The late tail the spectrum and the correlation look at, from the impulse.
constexpr double kLateTailFromSeconds = 0.2;
constexpr double kLateTailToSeconds = 1.4;
constexpr double kCorrelationCentreHz = 125.0;
// Responses per reverb, each this long: enough for the spectrum's average to
// settle on the tail's own peaks.
constexpr int kComparedResponses = 32;
constexpr double kResponseSeconds = 2.5;

struct TailFigures
{
    std::string label;    // e.g. "Ours, Hall" or "Dragonfly Hall"
    std::string settings; // how it was set, or why it is missing
    bool measured = false;
    // Median over every channel of every response; nullopt when never reached.
    std::optional<double> buildUpLate;    // the late field alone
    std::optional<double> buildUpWet;     // the whole wet output, early part included
    TailColouration colouration;          // of the late field (whole wet output for ours)
    double lowCorrelation = 0.0;          // at kCorrelationCentreHz
    ModeRecurrence recurrence;            // of the late field's responses, both channels
};

// One setting that may shape the build-up, against the late-field figure.
struct BuildUpRow
{
    int space = 0;
    std::string setting; // "as set", "DIFFUSION 100", ...
    std::optional<double> late;
    std::optional<double> wet;
};

struct TailQualityResults
{
    std::vector<TailFigures> comparison; // ours and the peer, Hall then Room
    std::vector<BuildUpRow> buildUp;
};

// Hosts the peer when it is installed; says so in its figures when it is not.
TailQualityResults measureTailQuality (const std::function<void (const std::string&)>& progress);

} // namespace nimb::report

#pragma once

// The largest loop gain any applied shelf cascade of a space reaches while
// its decay contour and size change: every network line of the tank playing
// the space, or both halves of the plate, inspected after every block.

#include <array>
#include <limits>
#include <optional>
#include <string>

namespace nimb::report
{

struct LoopGainSurvey
{
    int space = 0;
    double sampleRate = 0.0;

    // Largest gain over the dense grid of every applied cascade, every block.
    double largestDb = -std::numeric_limits<double>::infinity();
    std::string largestWhere; // which cascade, at what frequency, during which setting

    // Largest gain at the end of each setting's hold, after the glides.
    std::array<double, 5> settledDb {};

    // The solver's own guaranteed whole-range bound, largest over the same cascades.
    double largestBoundDb = -std::numeric_limits<double>::infinity();

    // Nimb: the largest gain of the regeneration layer's whole loop (linear).
    std::optional<double> regenerationLoopGain;

    long inspections = 0; // cascade evaluations on the dense grid
};

// The settings held in turn, one second each.
std::string surveySettingName (int index);

LoopGainSurvey surveyLoopGains (int space, double sampleRate);

} // namespace nimb::report

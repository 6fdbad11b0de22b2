#pragma once

// Decay at the solver nodes over the whole grid the contour is promised for:
// every space with loop cascades at 44.1 to 192 kHz, around a flat 2 s tail
// one setting at a time (two shaped contours, DECAY 0.3 and 30 s, SIZE 50
// and 200 %, DIFFUSION 0 and 100, MOD DEPTH 0 and 100).

#include "DecayMeasurement.h"

#include <functional>
#include <string>
#include <vector>

namespace nimb::report
{

struct NodeCase
{
    std::string label;
    dsp::BlockParameters params; // space filled in per run
};

std::vector<NodeCase> nodeGridCases();
constexpr std::array<double, 4> kNodeGridRates { 44100.0, 48000.0, 96000.0, 192000.0 };

struct NodeGridRow
{
    int space = 0;
    double sampleRate = 0.0;
    std::string label;
    NodeAccuracy accuracy;

    // Largest error magnitude over the nodes; nullopt when a node was not reached.
    std::optional<double> worstPercent() const;
};

// Rows whose description ("Hall, 48000 Hz, SIZE 50 %") contains `only` (all when empty).
std::vector<NodeGridRow> measureNodeGrid (int threads, const std::function<void (const std::string&)>& progress,
                                          const std::string& only = {});

// Markdown: one table per space (rates x cases), and a closing tally.
std::string nodeGridMarkdown (const std::vector<NodeGridRow>& rows, double wallSeconds);

} // namespace nimb::report

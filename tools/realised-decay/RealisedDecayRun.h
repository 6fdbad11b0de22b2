#pragma once

// The live decay measure driven the way the display drives it, on the wet signal of the real
// processor, one display frame (1/60 s of audio) at a time, beside the offline node measure of
// the same wet signal's free decays. Shared by the tests and nimb-realised-decay.

#include "realised-decay/RealisedDecaySetting.h"

#include "analysis/DecayAnalysis.h"
#include "editor/analysis/RealisedDecayMeasure.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace nimb::realised
{
struct Outcome
{
    // The live measure's readings at the end, and the display frame (counted from the end of the
    // first input that let go of its tail) at which each band first showed a figure; -1 never.
    std::array<nimb::ui::RealisedDecayMeasure::Reading, numBands> live;
    std::array<int, numBands> framesToFigure {};
    // The offline node measure of the same wet signal's free decays, each from the moment its
    // input let go (by the live measure's own rule) to the next input.
    nimb::analysis::NodeDecays offline;
    int freeDecays = 0;
    // The wet signal as the ring carried it, and where each free decay the offline measure took began.
    std::vector<float> wet;
    std::vector<int> freeDecayStarts;
};

/** `bursts` bursts of white noise, each followed by silence long enough for the longest band
    to fall 50 dB. */
Outcome runNoiseBursts (const Setting& setting, int bursts);

/** The demo phrase, then silence for the longest band to fall 50 dB. */
Outcome runDemoPhrase (const Setting& setting);

/** A steady sine at `hz` for `seconds`; with `beatHz` above 0, a second one as loud that far
    above it, so the pair beats (the band's level falls deep and rises again each beat). */
Outcome runSteadySine (const Setting& setting, double hz, double seconds, double beatHz = 0.0);

/** Live against offline at a node, in percent of the offline figure; NaN when either has none. */
double disagreementPercent (const Outcome& outcome, int band);

/** One line per node: requested, offline, live, the difference, the live spread and decays. */
std::string formatComparison (const Setting& setting, const Outcome& outcome);
} // namespace nimb::realised

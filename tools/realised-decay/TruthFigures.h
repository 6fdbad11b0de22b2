#pragma once

// How a live run's readings stand against the true node decays of its setting: what was shown
// while the program played and after it, how far off, how honest the claimed spreads are (each
// reading's error divided by its spread, its pull), and how soon a figure came.

#include "realised-decay/LiveRun.h"

#include "analysis/DecayAnalysis.h"

#include <array>
#include <string>
#include <vector>

namespace nimb::realised
{
struct BandFigures
{
    double truth = 0.0;             // seconds, 0 when the impulse responses do not tell
    int framesWhilePlaying = 0;     // display frames while the program sounds
    int shownWhilePlaying = 0;      // of them, frames with a figure
    bool shownAtEnd = false;        // a figure in the last frame
    double finalSeconds = 0.0;      // that figure, or the last reading even when not shown
    double finalSpread = 0.0;
    int firstShownFrame = -1;       // from the program's start
    int shownFrames = 0;            // frames with a figure, while playing or after
    int shownFramesOff = 0;         // of them, more than 10 % off the truth
    std::vector<double> pulls;      // of each distinct reading (shown or not)
    std::vector<double> shownPulls; // of each distinct figure shown
    std::vector<double> fitPulls;   // of each single decay fitted
};

/** One decay fitted, against the truth of its time. */
struct FitFigure
{
    int band = 0;
    double seconds = 0.0, truth = 0.0, ownSpread = 0.0, totalSpread = 0.0, spanDb = 0.0;
};

struct CaseFigures
{
    std::string label;
    std::array<BandFigures, numBands> bands;
    std::vector<FitFigure> fits;
};

/** `case,band,seconds,truth,own_spread,total_spread,span_db`, one line per decay fitted. */
std::string fitsCsv (const std::vector<CaseFigures>& cases);

/** The true node decays from a time on (until the next span's). */
struct TruthSpan
{
    double fromSeconds = 0.0;
    nimb::analysis::NodeDecays truth;
};

/** Each frame against the truth of the span it lies in; the band's `truth` is the last span's. */
CaseFigures assess (const std::string& label, const Timeline& timeline, const std::vector<TruthSpan>& truths);

/** The share of |pull| above 2 and above 3, and the median |pull|. */
struct PullSummary
{
    int count = 0;
    double medianAbs = 0.0, over2 = 0.0, over3 = 0.0;
};

PullSummary summarisePulls (std::vector<double> pulls);

/** Totals over cases: the shares the closing note reports. */
struct KindSummary
{
    int bandCases = 0, shownAtEnd = 0, finalOff = 0;
    long framesWhilePlaying = 0, shownWhilePlaying = 0;
    long shownFrames = 0, shownFramesOff = 0;
    std::vector<int> firstShownFrames; // of the bands that ever showed one
    std::vector<double> pulls, shownPulls, fitPulls;

    void add (const CaseFigures& figures);
};

/** One Markdown row per case: the bands' final figures against the truth. */
std::string caseRow (const CaseFigures& figures);
std::string caseTableHeader();
/** One Markdown row per kind. */
std::string summaryRow (const std::string& kind, const KindSummary& summary);
std::string summaryTableHeader();
} // namespace nimb::realised

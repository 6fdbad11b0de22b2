// The realised decay on program of every kind, held against the node decays of impulse responses
// rendered with the same settings (never against another measure of the same signal): what it
// shows is true, its spreads say how far to trust it, and a floor or a lower level under the
// program changes nothing. The cases are nimb-realised-decay --survey's; speech and music never
// shaped the measure's tuning.

#include "realised-decay/SurveyCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace nimb::realised;

namespace
{
// The survey runs once for every test here.
const std::map<std::string, CaseFigures>& survey()
{
    static const auto figures = [] {
        std::map<std::string, CaseFigures> byLabel;
        for (const auto& c : surveyCases())
            byLabel[c.label] = runSurveyCase (c);
        return byLabel;
    }();
    return figures;
}

const CaseFigures& figuresOf (const std::string& label)
{
    const auto found = survey().find (label);
    EXPECT_NE (found, survey().end()) << label;
    return found->second;
}

std::vector<int> bandsShownAtEnd (const CaseFigures& figures)
{
    std::vector<int> shown;
    for (int band = 0; band < numBands; ++band)
        if (figures.bands[(size_t) band].shownAtEnd)
            shown.push_back (band);
    return shown;
}
} // namespace

// Drums, speech, a pad, music, quiet programs, floors, DUCK, SIZE moved while playing, long and
// short predelays: no frame ever shows a figure more than 10 % from the impulse responses'.
TEST (RealisedDecayTruth, NoFigureShownIsMoreThanTenPercentOff)
{
    for (const auto& [label, figures] : survey())
    {
        SCOPED_TRACE (caseTableHeader() + caseRow (figures));
        for (int band = 0; band < numBands; ++band)
            EXPECT_EQ (figures.bands[(size_t) band].shownFramesOff, 0) << label << ", band " << band;
    }
}

// Each reading's error divided by the spread it claims: over every kind of program, beyond three
// spreads no more often than a normal law allows with room for a few bent decays, and not so
// wide that nothing could ever show.
TEST (RealisedDecayTruth, ClaimedSpreadsHoldTheErrors)
{
    KindSummary all;
    for (const auto& [label, figures] : survey())
        all.add (figures);

    for (const auto* pulls : { &all.pulls, &all.fitPulls })
    {
        const auto summary = summarisePulls (*pulls);
        SCOPED_TRACE (summaryTableHeader() + summaryRow ("all", all));
        ASSERT_GT (summary.count, 200);
        EXPECT_LE (summary.over3, 0.02);
        EXPECT_LE (summary.over2, 0.08);
        EXPECT_GE (summary.medianAbs, 0.25);
        EXPECT_LE (summary.medianAbs, 1.0);
    }
}

// Where the tail rings free after isolated sounds, the middle and upper bands show, whether the
// predelay is shorter or longer than the sounds and their reflections.
TEST (RealisedDecayTruth, IsolatedSoundsShowTheirDecayAtShortAndLongPredelays)
{
    for (const auto* label : { "30 ms hits every 3 s, Plate 2.5 s, PREDELAY 40 ms", "30 ms hits every 4 s, Hall 2 s, PREDELAY 500 ms" })
    {
        const auto& figures = figuresOf (label);
        SCOPED_TRACE (caseTableHeader() + caseRow (figures));
        for (const auto band : { 2, 3, 4, 5 })
            EXPECT_TRUE (figures.bands[(size_t) band].shownAtEnd) << label << ", band " << band;
    }
}

// The same drum loop 39 dB quieter, or under a 16-bit dither floor, shows the same bands with
// the same figures: the measure's rules are shares, not levels.
TEST (RealisedDecayTruth, AQuieterProgramOrADitherFloorChangesNothing)
{
    const auto& reference = figuresOf ("drum loop, Hall 2 s");
    ASSERT_FALSE (bandsShownAtEnd (reference).empty());
    for (const auto* label : { "drum loop at -40 dBFS, Hall 2 s", "drum loop, 16-bit dither, Hall 2 s" })
    {
        const auto& figures = figuresOf (label);
        SCOPED_TRACE (caseTableHeader() + caseRow (reference) + caseRow (figures));
        EXPECT_EQ (bandsShownAtEnd (figures), bandsShownAtEnd (reference)) << label;
        for (const auto band : bandsShownAtEnd (reference))
        {
            const auto& b = figures.bands[(size_t) band];
            const auto& r = reference.bands[(size_t) band];
            EXPECT_NEAR (b.finalSeconds, r.finalSeconds, 2.0 * r.finalSpread * r.finalSeconds) << label << ", band " << band;
        }
    }
}

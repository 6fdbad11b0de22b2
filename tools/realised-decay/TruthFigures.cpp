/*
 * Scores a survey case's timeline against the true node decays and prints the results. For each
 * band, assess walks every display frame, counting how often a figure is shown, how often it is
 * more than 10 % off, and the pulls (error over claimed spread). KindSummary::add pools cases of
 * one kind. summarisePulls, caseRow, summaryRow and fitsCsv turn the figures into pipe tables and
 * CSV.
 */
#include "realised-decay/TruthFigures.h"

#include "realised-decay/ImpulseTruth.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace nimb::realised
{
namespace
{
// A figure further than this share from the truth counts as off (10 %).
constexpr double offShare = 0.10;

std::string fixed (double value, int decimals)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::fixed << std::setprecision (decimals) << value;
    return out.str();
}

// A whole percent, or "-" when there is nothing to divide by, such as no frames while playing.
std::string percent (long part, long whole) { return whole > 0 ? fixed (100.0 * (double) part / (double) whole, 0) + " %" : "-"; }
} // namespace

CaseFigures assess (const std::string& label, const Timeline& timeline, const std::vector<TruthSpan>& truths)
{
    CaseFigures figures;
    figures.label = label;
    for (int band = 0; band < numBands; ++band)
    {
        auto& b = figures.bands[(size_t) band];
        double lastSeconds = -1.0;
        int lastDecays = -1;

        for (int frame = 0; frame < (int) timeline.frames.size(); ++frame)
        {
            // The truth at a frame comes from the last span begun by then, or is 0 when none has
            // begun. b.truth ends up as the truth at the final frame.
            b.truth = 0.0;
            for (const auto& span : truths)
                if (timeline.secondsAt (frame) >= span.fromSeconds)
                    b.truth = truthSeconds (span.truth, band);
            const auto& reading = timeline.frames[(size_t) frame][(size_t) band];
            // Frames up to the end of the material count as playing; the tail after it does not.
            const auto playing = timeline.secondsAt (frame) <= timeline.programSeconds;
            const auto shown = reading.shown();
            b.framesWhilePlaying += playing ? 1 : 0;
            b.shownWhilePlaying += playing && shown ? 1 : 0;
            if (shown && b.firstShownFrame < 0)
                b.firstShownFrame = frame;

            if (shown && b.truth > 0.0)
            {
                ++b.shownFrames;
                // Truth 2.0 s with 2.25 s shown is 12.5 % off and counts.
                b.shownFramesOff += std::abs (*shown / b.truth - 1.0) > offShare ? 1 : 0;
            }

            // Each reading once, whenever the pool moved.
            if (reading.seconds && b.truth > 0.0 && (*reading.seconds != lastSeconds || reading.decays != lastDecays))
            {
                // The pull is the error over the reading's own spread: 2.1 s against 2.0 s with
                // spread 0.05 gives 1.0. The 1e-9 floor keeps the division finite.
                const auto pull = (*reading.seconds / b.truth - 1.0) / std::max (reading.relativeSpread, 1.0e-9);
                b.pulls.push_back (pull);
                if (shown)
                    b.shownPulls.push_back (pull);
            }
            // -1 stands for no figure, so a reading that comes back after none counts again.
            lastSeconds = reading.seconds.value_or (-1.0);
            lastDecays = reading.decays;
        }

        for (const auto& fit : timeline.fits)
        {
            if (fit.band != band)
                continue;
            // Each fit is judged against the truth in force at the frame where it was made.
            double truth = 0.0;
            for (const auto& span : truths)
                if (timeline.secondsAt (fit.frame) >= span.fromSeconds)
                    truth = truthSeconds (span.truth, band);
            if (truth > 0.0)
            {
                // Fit pulls divide by the estimate's total spread, with no floor.
                b.fitPulls.push_back ((fit.estimate.seconds() / truth - 1.0) / fit.estimate.totalSpread());
                figures.fits.push_back ({ band, fit.estimate.seconds(), truth, fit.estimate.relativeSpread, fit.estimate.totalSpread(),
                                          fit.estimate.fittedSpanDb });
            }
        }

        if (! timeline.frames.empty())
        {
            const auto& last = timeline.frames.back()[(size_t) band];
            b.shownAtEnd = last.shown().has_value();
            // 0 when the last reading has no figure; caseRow then writes "none".
            b.finalSeconds = last.seconds.value_or (0.0);
            b.finalSpread = last.relativeSpread;
        }
    }
    return figures;
}

PullSummary summarisePulls (std::vector<double> pulls)
{
    PullSummary summary;
    summary.count = (int) pulls.size();
    if (pulls.empty())
        return summary;
    for (auto& p : pulls)
        p = std::abs (p);
    std::sort (pulls.begin(), pulls.end());
    // Even counts take the upper middle: absolute pulls 0.5, 1, 3 and 4 give 3.
    summary.medianAbs = pulls[pulls.size() / 2];
    const auto share = [&] (double limit) {
        // Only pulls strictly above the limit count.
        return (double) std::count_if (pulls.begin(), pulls.end(), [limit] (double p) { return p > limit; }) / (double) pulls.size();
    };
    summary.over2 = share (2.0);
    summary.over3 = share (3.0);
    return summary;
}

void KindSummary::add (const CaseFigures& figures)
{
    for (const auto& b : figures.bands)
    {
        // Bands without truth (judged at the case's last frame) are left out of every count.
        if (b.truth <= 0.0)
            continue;
        ++bandCases;
        shownAtEnd += b.shownAtEnd ? 1 : 0;
        // Only a figure shown at the end can count as final and off.
        finalOff += b.shownAtEnd && std::abs (b.finalSeconds / b.truth - 1.0) > offShare ? 1 : 0;
        framesWhilePlaying += b.framesWhilePlaying;
        shownWhilePlaying += b.shownWhilePlaying;
        shownFrames += b.shownFrames;
        shownFramesOff += b.shownFramesOff;
        if (b.firstShownFrame >= 0)
            firstShownFrames.push_back (b.firstShownFrame);
        pulls.insert (pulls.end(), b.pulls.begin(), b.pulls.end());
        shownPulls.insert (shownPulls.end(), b.shownPulls.begin(), b.shownPulls.end());
        fitPulls.insert (fitPulls.end(), b.fitPulls.begin(), b.fitPulls.end());
    }
}

std::string fitsCsv (const std::vector<CaseFigures>& cases)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << "case,band,seconds,truth,own_spread,total_spread,span_db\n";
    for (const auto& c : cases)
        for (const auto& f : c.fits)
            out << '"' << c.label << "\"," << f.band << ',' << f.seconds << ',' << f.truth << ',' << f.ownSpread << ',' << f.totalSpread << ','
                << f.spanDb << '\n';
    return out.str();
}

std::string caseTableHeader()
{
    return "| Case | node 0 | node 1 | node 2 | node 3 | node 4 | node 5 |\n|---|---|---|---|---|---|---|\n";
}

std::string caseRow (const CaseFigures& figures)
{
    std::string row = "| " + figures.label;
    for (const auto& b : figures.bands)
    {
        row += " | ";
        if (b.truth <= 0.0)
        {
            row += "no truth";
            continue;
        }
        // Truth 2.00 s with a final 2.3 s and spread 0.04 gives "2.00 s: 15.0 % ± 4.0", set in
        // bold because it is beyond 10 %.
        row += fixed (b.truth, 2) + " s: ";
        if (! b.shownAtEnd)
            row += b.finalSeconds > 0.0 ? "(" + fixed (100.0 * (b.finalSeconds / b.truth - 1.0), 0) + " %, unsure)" : "none";
        else
        {
            const auto off = 100.0 * (b.finalSeconds / b.truth - 1.0);
            const auto text = fixed (off, 1) + " % ± " + fixed (100.0 * b.finalSpread, 1);
            row += std::abs (off) > 100.0 * offShare ? "**" + text + "**" : text;
        }
        if (b.firstShownFrame >= 0)
            row += ", from " + std::to_string (b.firstShownFrame) + " fr";
    }
    return row + " |\n";
}

std::string summaryTableHeader()
{
    return "| Program | shown while playing | shown after | shown > 10 % off (of frames shown) | final > 10 % off | pooled: median abs pull, > 2, > 3 (n) | "
           "single decays: median abs pull, > 2, > 3 (n) | median frames to first |\n|---|---|---|---|---|---|---|---|\n";
}

std::string summaryRow (const std::string& kind, const KindSummary& s)
{
    // The cell holds the median absolute pull, the shares over 2 and over 3, and the count.
    const auto pullCell = [] (const std::vector<double>& values) {
        const auto p = summarisePulls (values);
        return fixed (p.medianAbs, 2) + ", " + fixed (100.0 * p.over2, 0) + " %, " + fixed (100.0 * p.over3, 0) + " % (" + std::to_string (p.count) + ")";
    };
    auto frames = s.firstShownFrames;
    std::sort (frames.begin(), frames.end());
    std::ostringstream row;
    // The pooled column is filled from pulls and the single decays column from fitPulls. The
    // median of the frames to a first figure takes the upper middle, as summarisePulls does.
    row << "| " << kind << " | " << percent (s.shownWhilePlaying, s.framesWhilePlaying) << " | " << s.shownAtEnd << " of "
        << s.bandCases << " | " << percent (s.shownFramesOff, s.shownFrames) << " of " << s.shownFrames << " | " << s.finalOff << " of " << s.shownAtEnd
        << " | " << pullCell (s.pulls) << " | " << pullCell (s.fitPulls) << " | "
        << (frames.empty() ? std::string ("-") : std::to_string (frames[frames.size() / 2])) << " |\n";
    return row.str();
}
} // namespace nimb::realised

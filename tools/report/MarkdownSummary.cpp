/*
 * Turns the collected measurements and plot file names into the report's Markdown text. Each
 * section writer streams one heading and its tables into the same output stream, and
 * markdownSummary fixes the order of the sections. Small helpers format numbers: fixed decimals,
 * an explicit sign, sample rates in kHz and times in ms. BandTally counts reverberation-time
 * errors against the 5 % goal and keeps the worst one. Both the per-space miss table and the goals
 * table use it, the first over broad bands and the second over solver nodes. Bold marks any figure
 * that misses its goal.
 */
#include "MarkdownSummary.h"

#include "TailQualityMarkdown.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace nimb::report
{
namespace
{
// The reverberation-time goal in percent. An error whose magnitude is exactly 5.0 still counts as
// within; anything larger is bolded and counted as a miss.
constexpr double kGoalPercent = 5.0;

// Rounds through a stream set to fixed notation, so the decimal count is exact, e.g. fixed (1.0,
// 2) gives "1.00" and fixed (3.14159, 2) gives "3.14".
std::string fixed (double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision (decimals) << value;
    return text.str();
}

// Adds "+" for zero and positive values so errors always read as signed; negative values already
// get "-" from the stream, e.g. signedFixed (2.34, 1) gives "+2.3".
std::string signedFixed (double value, int decimals)
{
    return (value >= 0.0 ? "+" : "") + fixed (value, decimals);
}

std::string rateText (double rate)
{
    // 44.1 kHz is the only rate named as a special case, because zero decimals would print 44100 /
    // 1000 as "44 kHz"; other rates show as whole kHz, e.g. 96000 gives "96 kHz".
    return rate == 44100.0 ? "44.1 kHz" : fixed (rate / 1000.0, 0) + " kHz";
}

std::string milliseconds (double seconds)
{
    // Converts seconds to whole milliseconds, e.g. 1.2 gives "1200 ms".
    return fixed (seconds * 1000.0, 0) + " ms";
}

std::string nodeLabel (int node, double sampleRate)
{
    // Labels a node by its centre frequency at this rate: whole Hz below 1 kHz, otherwise kHz with
    // two decimals, e.g. 18960 Hz gives "18.96 kHz".
    const double hz = analysis::decayNodeHz (node, sampleRate);
    return hz < 1000.0 ? fixed (hz, 0) + " Hz" : fixed (hz / 1000.0, 2) + " kHz";
}

//==============================================================================
struct BandTally
{
    // Counters summed over every measurement passed to add. Each measurement adds kNumDecayBands
    // to measured plus notReached, and within never exceeds measured.
    int measured = 0, within = 0, notReached = 0;
    // Keeps its sign for display but is compared by magnitude, so -7.0 replaces +6.0. If nothing
    // was measured it stays 0 and worstWhere stays empty.
    double worstError = 0.0;
    std::string worstWhere;
    bool atNodes = false; // the solver nodes instead of the broad bands

    // Scores every band (or node) of one measurement. An empty error means the decay never fell
    // far enough to fit, and that band is counted only as not reached. A strictly larger magnitude
    // is needed to replace the worst, so on a tie the first one found is kept.
    void add (const DecayMeasurement& m)
    {
        for (int band = 0; band < analysis::kNumDecayBands; ++band)
        {
            // The same index selects either a broad band or a solver node; both use kNumDecayBands
            // entries.
            const auto error = atNodes ? m.nodeErrorPercent (band) : m.errorPercent (band);
            if (! error)
            {
                ++notReached;
                continue;
            }
            ++measured;
            if (std::abs (*error) <= kGoalPercent)
                ++within;
            if (std::abs (*error) > std::abs (worstError))
            {
                worstError = *error;
                // The location reads space, contour, band or node label, and rate, e.g. "Hall,
                // Flat, 245 Hz, 48 kHz" in form.
                worstWhere = std::string (spaceName (m.space)) + ", " + m.contour.name + ", "
                             + (atNodes ? nodeLabel (band, m.sampleRate) : analysis::decayBandLabel (band)) + ", "
                             + rateText (m.sampleRate);
            }
        }
    }
};

std::string decayCell (const DecayMeasurement& m, int band)
{
    const auto& decay = m.analysis.bands[(std::size_t) band];
    const auto error = m.errorPercent (band);
    if (! error)
        return "not reached (" + fixed (decay.dynamicRangeDb, 0) + " dB range)";
    std::string cell = fixed (decay.rt60Seconds, 2) + " s (" + signedFixed (*error, 1) + " %)";
    if (decay.fit == analysis::DecayFit::t20)
        cell += " T20";
    return std::abs (*error) > kGoalPercent ? "**" + cell + "**" : cell;
}

// Writes one table per contour, with one column per band headed by the requested time, and one row
// per space and rate. A per-space summary of misses over all contours and rates follows.
void writeDecayTables (std::ostream& out, const ReportResults& results)
{
    out << "## Reverberation time per band\n\n"
           "Measured time extrapolated to 60 dB (T30 fit, T20 where marked) and its error against the request. "
           "**Bold**: outside the 5 % goal.\n\n";

    for (int c = 0; c < (int) kContours.size(); ++c)
    {
        const auto& contour = kContours[(std::size_t) c];
        out << "### " << contour.name << "\n\n| Space | Rate |";
        for (int band = 0; band < analysis::kNumDecayBands; ++band)
            out << ' ' << analysis::decayBandLabel (band) << ": " << fixed (contour.requestedSeconds (band), 2) << " s |";
        // Markdown needs one separator per column: two for Space and Rate, then one per band.
        out << "\n|---|---|";
        for (int band = 0; band < analysis::kNumDecayBands; ++band)
            out << "---|";
        out << '\n';

        for (const auto& space : kSpaces)
            for (const double rate : kSampleRates)
            {
                out << "| " << space.name << " | " << rateText (rate) << " |";
                // A null pointer means no measurement exists for this space, rate and contour;
                // every band cell then reads "missing".
                const auto* m = results.decay (space.index, rate, c);
                for (int band = 0; band < analysis::kNumDecayBands; ++band)
                {
                    // Nonlin gets its explanation in the first band cell and empty cells after it,
                    // so the row keeps the table's column count.
                    if (m == nullptr)
                        out << " missing |";
                    else if (space.index == kNonlinSpace)
                        out << (band == 0 ? " not an exponential tail (see the Nonlin window) |" : " |");
                    else
                        out << ' ' << decayCell (*m, band) << " |";
                }
                out << '\n';
            }
        out << '\n';
    }

    out << "### Misses by space\n\n| Space | Bands within 5 % | Not reached | Worst band | Worst error | Beyond the goal by |\n"
           "|---|---|---|---|---|---|\n";
    for (const auto& space : kSpaces)
    {
        // Nonlin is left out because its fitted times are not reverberation times and would
        // distort the worst error.
        if (space.index == kNonlinSpace)
            continue;
        BandTally tally;
        // The tally covers every contour and rate measured for this space.
        for (const auto& m : results.decays)
            if (m.space == space.index)
                tally.add (m);
        // Points past the goal, e.g. a worst error of -7.3 % gives 2.3 points. Zero or less prints
        // "within", which includes a space with nothing measured, where the worst stays 0.
        const double beyond = std::abs (tally.worstError) - kGoalPercent;
        out << "| " << space.name << " | " << tally.within << " of " << tally.measured << " | " << tally.notReached << " | "
            << tally.worstWhere << " | " << signedFixed (tally.worstError, 1) << " % | "
            << (beyond > 0.0 ? fixed (beyond, 1) + " points" : "within") << " |\n";
    }
    out << '\n';
}

// Same cell layout as decayCell, but it reads the node results and node errors and never adds a
// fit marker.
std::string nodeCell (const DecayMeasurement& m, int node)
{
    const auto& decay = m.nodes.nodes[(std::size_t) node];
    const auto error = m.nodeErrorPercent (node);
    if (! error)
        return "not reached (" + fixed (decay.dynamicRangeDb, 0) + " dB range)";
    const std::string cell = fixed (decay.rt60Seconds, 2) + " s (" + signedFixed (*error, 1) + " %)";
    return std::abs (*error) > kGoalPercent ? "**" + cell + "**" : cell;
}

// Writes one table per contour with one column per solver node, numbered, and the requested time
// at each node. Nonlin has no rows here at all.
void writeNodeTables (std::ostream& out, const ReportResults& results)
{
    out << "## Reverberation time at the solver nodes\n\n"
           "Where the contour is promised: each node measured in a third of an octave around it (a twelfth at the top "
           "node, which sits at 18.96 kHz or 0.47 x the rate), with the band energies of "
        << kNodeResponses
        << " responses summed before the backward integration (impulses into the left and the right input in turn, "
           "both outputs kept, the modulation moving on between them). **Bold**: outside the 5 % goal. The whole grid "
           "(44.1 to 192 kHz, DECAY, SIZE, DIFFUSION, MOD DEPTH) is measured by `nimb-report --node-grid`.\n\n";

    for (int c = 0; c < (int) kContours.size(); ++c)
    {
        const auto& contour = kContours[(std::size_t) c];
        out << "### " << contour.name << " at the nodes\n\n| Space | Rate |";
        // The node count equals kNumDecayBands, and each node's request comes from the contour by
        // the same index.
        for (int node = 0; node < analysis::kNumDecayBands; ++node)
            out << " node " << node << ": " << fixed (contour.requestedSeconds (node), 2) << " s |";
        out << "\n|---|---|";
        for (int node = 0; node < analysis::kNumDecayBands; ++node)
            out << "---|";
        out << '\n';
        for (const auto& space : kSpaces)
        {
            if (space.index == kNonlinSpace)
                continue;
            for (const double rate : kSampleRates)
            {
                out << "| " << space.name << " | " << rateText (rate) << " |";
                const auto* m = results.decay (space.index, rate, c);
                for (int node = 0; node < analysis::kNumDecayBands; ++node)
                    out << ' ' << (m == nullptr ? std::string ("missing") : nodeCell (*m, node)) << " |";
                out << '\n';
            }
        }
        out << '\n';
    }
}

//==============================================================================
void writeNonlinWindows (std::ostream& out, const ReportResults& results)
{
    // Describes the Nonlin window in prose, then tabulates each measured window.
    out << "## Nonlin: the window\n\n"
           "The multitap space does not recirculate, so its response is not an exponential tail and has no "
           "reverberation time: it is a window of taps under a reverse, gated or natural envelope, closed by a short "
           "fade. The band ratios do not act on it, and DECAY above 1.2 s is held at 1.2 s, so all three contours "
           "above play the same 1.2 s window. The taps glide to a new window slowly, so the table measures each window "
           "once they have arrived (quiet noise keeps the multitap running until then) and, in the last column, a "
           "second after the setting was made, as the other spaces are measured.";

    // The starting values guarantee that the first fitted band sets both bounds. If no Nonlin band
    // was fitted, highest stays 0 and the sentence about the fitted range is not written.
    double lowest = 1e9, highest = 0.0;
    for (const auto& m : results.decays)
        if (m.space == kNonlinSpace)
            for (const auto& band : m.analysis.bands)
                if (band.fit != analysis::DecayFit::notReached)
                {
                    lowest = std::min (lowest, band.rt60Seconds);
                    highest = std::max (highest, band.rt60Seconds);
                }
    if (highest > 0.0)
        out << " A straight-line fit from -5 to -35 dB on its decay curves returns " << fixed (lowest, 2) << " to "
            << fixed (highest, 2)
            << " s in every band whatever the request: it spans the window's level part and its closing fade, and is "
               "not a reverberation time.";
    // One row per entry of nonlinWindows, in the order the results hold them.
    out << "\n\n| Rate | DECAY | Envelope | Window asked | Loudest at | 99 % of the energy by | Last within 40 dB of the loudest | End against the window | The same end 1 s after the setting |\n"
           "|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& w : results.nonlinWindows)
        out << "| " << rateText (w.sampleRate) << " | " << fixed (w.decaySeconds, 1) << " s | " << w.shape << " | "
            << milliseconds (w.requestedWindowSeconds) << " | " << milliseconds (w.peakSeconds) << " | "
            << milliseconds (w.energy99Seconds) << " | " << milliseconds (w.endSeconds) << " | "
            << signedFixed (100.0 * (w.endSeconds / w.requestedWindowSeconds - 1.0), 1) << " % | "
            << milliseconds (w.endAfterOneSecond) << " |\n";
    out << '\n';
}

//==============================================================================
void writeEchoDensity (std::ostream& out, const ReportResults& results)
{
    // Takes one row per space and one column per rate, and uses only the first contour (index 0).
    out << "## Echo density\n\n"
           "When the normalised echo density (Abel and Huang, 20 ms windows) of the " << kContours[0].name
        << " impulse response first reaches 0.9, i.e. when the response has become noise-like. Only the part of the "
           "response within 60 dB of its loudest counts: beyond it, the residue of a closed gate or of a tail long "
           "gone can read as noise without being heard.\n\n| Space |";
    for (const double rate : kSampleRates)
        out << ' ' << rateText (rate) << " |";
    out << "\n|---|";
    for (std::size_t i = 0; i < kSampleRates.size(); ++i)
        out << "---|";
    out << '\n';
    for (const auto& space : kSpaces)
    {
        out << "| " << space.name << " |";
        for (const double rate : kSampleRates)
        {
            const auto* m = results.decay (space.index, rate, 0);
            // A missing measurement and a response that never reached the threshold both print
            // "not while audible".
            const auto reached = m != nullptr ? m->echoDensityReached() : std::nullopt;
            out << ' ' << (reached ? milliseconds (*reached) : std::string ("not while audible")) << " |";
        }
        out << '\n';
    }
    out << "\nNonlin's window lasts 1.2 s here, so its figure is to be read against that.\n\n";
}

//==============================================================================
void writeLoopGains (std::ostream& out, const ReportResults& results)
{
    out << "## Loop gains\n\n"
           "Largest gain of every applied shelf cascade, on a grid of 4097 evenly spaced and 2048 log-spaced "
           "frequencies (5 Hz up) from DC to Nyquist, evaluated from the single-precision sections the audio path "
           "runs. Each space holds five settings for a second each (";
    // The setting names are counted from the settledDb of a default-constructed survey. This keeps
    // the list in the text in step with the number of settled figures each row prints.
    for (int s = 0; s < static_cast<int> (LoopGainSurvey {}.settledDb.size()); ++s)
        out << (s > 0 ? "; " : "") << surveySettingName (s);
    out << ") while noise plays; every cascade is inspected after every block in which its applied solution "
           "moved, so the glides between settings count too. \"Settled\" is the largest gain at the end of each "
           "hold. The bound is the solver's own guaranteed upper bound over the whole range.\n\n"
           "| Space | Rate | Largest (dB) | Where | Settled, per setting (dB) | Solver bound (dB) | Inspections |\n"
           "|---|---|---|---|---|---|---|\n";
    for (const auto& survey : results.loopGains)
    {
        // The largest gain is bolded when it is 0 dB or more, that is, when the loop does not lose
        // energy at some frequency.
        out << "| " << spaceName (survey.space) << " | " << rateText (survey.sampleRate) << " | "
            << (survey.largestDb < 0.0 ? "" : "**") << fixed (survey.largestDb, 4) << (survey.largestDb < 0.0 ? "" : "**")
            << " | " << survey.largestWhere << " | ";
        for (std::size_t s = 0; s < survey.settledDb.size(); ++s)
            out << (s > 0 ? ", " : "") << fixed (survey.settledDb[s], 3);
        out << " | " << fixed (survey.largestBoundDb, 4) << " | " << survey.inspections << " |\n";
    }

    out << "\nThe plate runs each half's cascade twice in its loop (the second shares the first's solution), so a "
           "half's pass is twice the figure above in dB. Nonlin has no recirculating path.";
    // The maximum over the surveys that report a regeneration gain. It stays 0 when none does, and
    // then the sentence about it is omitted.
    double regeneration = 0.0;
    for (const auto& survey : results.loopGains)
        if (survey.regenerationLoopGain)
            regeneration = std::max (regeneration, *survey.regenerationLoopGain);
    if (regeneration > 0.0)
        out << " Nimb's regeneration layer is a loop of its own (pitch shifter, filters, feedback) and not a shelf "
               "cascade; the largest gain of its whole loop, as the layer reports it, was "
            << fixed (regeneration, 3) << " (" << fixed (20.0 * std::log10 (regeneration), 2) << " dB).";
    out << "\n\n";
}

//==============================================================================
std::string stepRow (const StepFigure& f)
{
    // Builds one step row. Both raw steps are written in scientific notation with two decimals.
    // Later numbers come from fixed (), which uses its own stream, so that setting does not affect
    // them.
    const bool click = f.ratio() > kClickRatio;
    std::ostringstream row;
    row << "| " << f.scenario << " | " << std::scientific << std::setprecision (2) << f.steadyStep << " | " << f.changeStep
        << " | " << (click ? "**" : "") << fixed (f.ratio(), 2) << " x" << (click ? "**" : "") << " | "
        << fixed (f.steadyRms > 0.0 ? 20.0 * std::log10 (f.changeRms / f.steadyRms) : 0.0, 1) << " dB | "
        << (click ? "click: " + fixed (f.ratio() / kClickRatio, 2) + " x the limit" : std::string ("no click")) << " |\n";
    return row.str();
}

// Writes the method text once, then one table per rate: space switches, preset jumps, compare
// switches, then each size-jump figure.
void writeAutomation (std::ostream& out, const ReportResults& results)
{
    out << "## Steps on automation\n\n"
           "Band-limited noise (send low-passed at 1 kHz, high tone -12 dB, late field only, fully wet) plays while "
           "settings change before blocks of 256 samples. The figure is the largest third difference "
           "y[n] - 3y[n-1] + 3y[n-2] - y[n-3] of either output channel, which stays small on the smooth steady signal "
           "and shows any discontinuity at full height, against the largest one the same settings make when held "
           "(each space at sizes 50 % and 200 %; each recall on its own). A crossfade or glide may at most add the "
           "steps of two overlapping tails, so anything above "
        << fixed (kClickRatio, 1)
        << " x the steady step counts as a click. The level column compares the changing run's level with the "
           "quietest steady run, to show the changing run still sounds.\n\n"
           "Space switches cycle through all eight spaces on two interleaved periods (0.33 s and 0.52 s) and flip "
           "the size between 50 % and 200 % every 0.47 s; size jumps set a new size every block; preset-like recalls "
           "move between eight complete settings (space, decay, contour, size, bloom, diffusion, modulation, era, "
           "early/late, predelay, low cut, low tone, width, trim and the Nimb controls) every 0.21 or 0.5 s; A/B "
           "switches alternate two of them every 0.41 s and clear the tail after a 5 ms fade of the wet signal, as "
           "a compare-slot switch or a restored session does.\n\n";

    out << "The steady signal moves less per sample at higher rates (its third difference falls roughly with the "
           "cube of the rate), while a discontinuity keeps its height, so the same step shows as a larger ratio at "
           "96 and 192 kHz than at 48 kHz.\n\n";

    for (const auto& steps : results.automation)
    {
        out << "### " << rateText (steps.sampleRate)
            << "\n\n| Change | Steady step | Step while changing | Ratio | Level against steady | Verdict |\n"
               "|---|---|---|---|---|---|\n"
            << stepRow (steps.spaceSwitches) << stepRow (steps.presetJumps)
            << stepRow (steps.compareSwitches);
        for (const auto& f : steps.sizeJumps)
            out << stepRow (f);
        out << '\n';
    }
}

//==============================================================================
void writeParameterSteps (std::ostream& out, const ReportResults& results)
{
    // A heading is written whenever the rate differs from the previous entry's rate. Starting from
    // 0 means the first entry always gets one. Grouping by rate therefore relies on parameterSteps
    // arriving ordered by rate; interleaved rates would repeat headings.
    double heading = 0.0;
    for (const auto& steps : results.parameterSteps)
    {
        if (steps.sampleRate != heading)
        {
            heading = steps.sampleRate;
            out << "### Single parameters, " << rateText (heading)
                << "\n\nEach parameter flipped on its own between two values every 0.8 s, against the larger steady "
                   "step of the two values held: which parameters step the output when a preset moves them all.\n\n";
        }
        out << "#### " << spaceName (steps.space)
            << "\n\n| Change | Steady step | Step while changing | Ratio | Level against steady | Verdict |\n"
               "|---|---|---|---|---|---|\n";
        for (const auto& row : steps.rows)
            out << stepRow (row);
        out << '\n';
    }
}

// Writes the goals table. Node accuracy is tallied over every space except Nonlin, the loudest
// loop-gain survey is picked, and every step figure is weighed. Each of these gives one row when
// it has data, and the tail-quality row comes last.
void writeOutcome (std::ostream& out, const ReportResults& results)
{
    BandTally tally;
    tally.atNodes = true;
    for (const auto& m : results.decays)
        if (m.space != kNonlinSpace)
            tally.add (m);

    // Stays null when there are no surveys, and then the loop-gain row is left out.
    const LoopGainSurvey* loudest = nullptr;
    for (const auto& survey : results.loopGains)
        if (loudest == nullptr || survey.largestDb > loudest->largestDb)
            loudest = &survey;

    const StepFigure* worstStep = nullptr;
    std::string worstWhere;
    int clicks = 0, changes = 0;
    // Counts every figure as one kind of change and keeps the one with the largest ratio; on a tie
    // the first is kept. The stored pointer refers into results, which is not modified while this
    // function runs.
    const auto consider = [&] (const StepFigure& f, const std::string& where) {
        ++changes;
        clicks += f.ratio() > kClickRatio ? 1 : 0;
        if (worstStep == nullptr || f.ratio() > worstStep->ratio())
        {
            worstStep = &f;
            worstWhere = f.scenario + ", " + where;
        }
    };
    for (const auto& steps : results.automation)
    {
        consider (steps.spaceSwitches, rateText (steps.sampleRate));
        consider (steps.presetJumps, rateText (steps.sampleRate));
        consider (steps.compareSwitches, rateText (steps.sampleRate));
        for (const auto& f : steps.sizeJumps)
            consider (f, rateText (steps.sampleRate));
    }
    // Each single-parameter figure is labelled with its space as well as its rate, because the
    // same parameter appears under several spaces.
    for (const auto& steps : results.parameterSteps)
        for (const auto& f : steps.rows)
            consider (f, std::string (spaceName (steps.space)) + ", " + rateText (steps.sampleRate));

    out << "## Goals and outcome\n\n| Goal | Result | Met |\n|---|---|---|\n";
    const double beyond = std::abs (tally.worstError) - kGoalPercent;
    out << "| Reverberation time at every solver node within 5 % of the request | " << tally.within << " of " << tally.measured
        << " measured nodes within 5 %" << (tally.notReached > 0 ? ", " + std::to_string (tally.notReached) + " not reached" : "")
        << "; worst " << signedFixed (tally.worstError, 1) << " % (" << tally.worstWhere << ") | "
        << (beyond > 0.0 || tally.notReached > 0 ? "no: the worst node is " + fixed (beyond, 1) + " points beyond the goal" : "yes")
        << " |\n";
    if (loudest != nullptr)
        out << "| Every loop gain below 0 dB at every frequency | largest " << fixed (loudest->largestDb, 4) << " dB ("
            << spaceName (loudest->space) << ", " << rateText (loudest->sampleRate) << ", " << loudest->largestWhere << ") | "
            << (loudest->largestDb < 0.0 ? "yes" : "no: " + fixed (loudest->largestDb, 4) + " dB above 0 dB") << " |\n";
    if (worstStep != nullptr)
        out << "| No audible click on any automation (largest step at most " << fixed (kClickRatio, 1)
            << " x the steady one) | " << clicks << " of " << changes << " kinds of change click; worst "
            << fixed (worstStep->ratio(), 2) << " x (" << worstWhere << ") | "
            << (worstStep->ratio() <= kClickRatio ? "yes" : "no: " + fixed (worstStep->ratio() / kClickRatio, 2) + " x the limit")
            << " |\n";
    // The tail-quality row is formatted by its own helper in the same three-column layout.
    out << tailQualityGoalRow (results.tailQuality);
    out << "\nThe figures are as measured; nothing in the measurement is tuned to the goals.\n\n";
}

// Image links for every plot. The index i is also used to name spaces from kSpaces, so the plot
// lists must be in kSpaces order and no longer than it.
void writePlots (std::ostream& out, const PlotFiles& plots)
{
    out << "## Plots\n\nAll at " << rateText (kPlotSampleRate) << ".\n\n### Energy decay per band\n\n"
           "Schroeder curves per band for each contour; the dashed lines are the slopes the requests ask for, laid "
           "through the point where each curve passes -5 dB.\n\n";
    for (std::size_t i = 0; i < plots.decayCurves.size(); ++i)
        out << "![" << kSpaces[i].name << " decay](" << plots.decayCurves[i] << ")\n\n";
    out << "### Spectrograms\n\nImpulse response of the " << kContours[0].name << " contour; level relative to the loudest cell.\n\n";
    for (std::size_t i = 0; i < plots.spectrograms.size(); ++i)
        out << "![" << kSpaces[i].name << " spectrogram](" << plots.spectrograms[i] << ")\n\n";
    out << "### Echo density\n\n![Echo density](" << plots.echoDensity << ")\n\n";
}

// Mostly fixed prose, plus the measured wall time and the thread count passed in.
void writeMethod (std::ostream& out, const ReportResults& results, int threads)
{
    out << "## How the figures were taken\n\n"
           "- Engine: `nimb::dsp::NimbEngine` run offline in blocks of 256 samples, mix 100 %, early/late 100 % (late "
           "field only), predelay 0, every other setting at its default. About a second of silence lets ramps and "
           "decay solves settle; then a unit impulse enters both inputs and the mid channel (L + R) / 2 is kept.\n"
           "- Impulse responses last the longest requested time x 1.3 + 0.5 s (at most 8 s).\n"
           "- Reverberation times: `nimb::analysis::analyseDecay` (band split with zero-phase 8th-order Butterworth "
           "filters at 150, 400, 1200, 3500 and 8000 Hz, Lundeby noise-floor truncation, Schroeder integration, "
           "line fit from -5 to -35 dB, or -25 dB under 40 dB of range).\n"
           "- Loop gains: `NimbEngine` does not expose its late field, so the survey runs a `nimb::dsp::LateField` "
           "of its own, set up every block with `NimbEngine::makeTankControl` from the same parameters - the control "
           "record the engine hands its late field - and reads the cascades through `LateField::tank (i)`, "
           "`LateField::plateTank()`, `FdnTank::cascade (k)` / `appliedSolution (k)` and `PlateTank::cascade (h)` / "
           "`appliedSolution (h)`. An accessor such as `NimbEngine::lateField()` would let it inspect the engine "
           "instance itself.\n"
           "- Run time: "
        << fixed (results.wallSeconds, 0) << " s of measurement on " << threads << " thread(s).\n";
}
} // namespace

std::string spaceStem (int space)
{
    std::string stem = spaceName (space);
    // Each character is cast to unsigned char before tolower, because passing a negative char
    // value to tolower is undefined.
    std::transform (stem.begin(), stem.end(), stem.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return stem;
}

// The goals table comes first so the README opens with the outcome. The tail-quality section is
// inserted between echo density and loop gains by its own formatter.
std::string markdownSummary (const ReportResults& results, const PlotFiles& plots, int threads)
{
    std::ostringstream out;
    out << "# Acoustic report\n\n"
           "Every space at 44.1, 48 and 96 kHz: reverberation time per decay band against the request for a flat and "
           "two shaped contours, echo density, the largest loop gain of every applied cascade, and the steps the "
           "output makes when settings jump (up to 192 kHz). Written by `nimb-report`.\n\n";
    writeOutcome (out, results);
    writeNodeTables (out, results);
    writeDecayTables (out, results);
    writeNonlinWindows (out, results);
    writeEchoDensity (out, results);
    out << tailQualityMarkdown (results.tailQuality);
    writeLoopGains (out, results);
    writeAutomation (out, results);
    writeParameterSteps (out, results);
    writePlots (out, plots);
    writeMethod (out, results, threads);
    return out.str();
}

} // namespace nimb::report

/*
 * Measures how closely reverberation time matches the request at each solver node, over a grid of
 * settings, and writes the result as Markdown. nodeGridCases builds eleven cases, each a late-only
 * parameter set at DECAY 2 s with one setting changed. measureNodeGrid crosses every space that
 * has loop cascades with each grid rate and each case, keeps the rows whose description contains
 * the filter text, and fills in their accuracy on worker threads. Rows find their case again by
 * label, so labels must be unique. nodeGridMarkdown tallies the errors against the 5 % goal,
 * writing one table per space and an outcome line.
 */
#include "NodeGrid.h"

#include "EngineRender.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iomanip>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

namespace nimb::report
{

std::vector<NodeCase> nodeGridCases()
{
    // Every case starts from the same base: late-only parameters with DECAY at 2 s.
    const auto base = [] {
        auto p = lateOnlyParameters (0);
        p.decay = 2.0f;
        return p;
    };
    std::vector<NodeCase> cases;
    // Each case gets a fresh copy of the base, which the change edits before the label and
    // parameters are stored.
    const auto add = [&] (const std::string& label, auto&& change) {
        auto p = base();
        change (p);
        cases.push_back ({ label, p });
    };
    add ("flat 2 s", [] (auto&) {});
    // bandRatio takes six values, one per band, matching the six numbers in the label.
    add ("2.5 s x 2, 1.5, 1, 0.7, 0.5, 0.3", [] (auto& p) {
        p.decay = 2.5f;
        p.bandRatio = { 2.0f, 1.5f, 1.0f, 0.7f, 0.5f, 0.3f };
    });
    add ("1.2 s x 0.5, 0.8, 1, 1.3, 1.8, 2.5", [] (auto& p) {
        p.decay = 1.2f;
        p.bandRatio = { 0.5f, 0.8f, 1.0f, 1.3f, 1.8f, 2.5f };
    });
    add ("DECAY 0.3 s", [] (auto& p) { p.decay = 0.3f; });
    add ("DECAY 30 s", [] (auto& p) { p.decay = 30.0f; });
    add ("SIZE 50 %", [] (auto& p) { p.size = 50.0f; });
    add ("SIZE 200 %", [] (auto& p) { p.size = 200.0f; });
    add ("DIFFUSION 0", [] (auto& p) { p.diffusion = 0.0f; });
    add ("DIFFUSION 100", [] (auto& p) { p.diffusion = 100.0f; });
    add ("MOD DEPTH 0", [] (auto& p) { p.modDepth = 0.0f; });
    add ("MOD DEPTH 100", [] (auto& p) { p.modDepth = 100.0f; });
    return cases;
}

// Returns the largest error magnitude, without its sign, over all nodes. A single unreached node
// makes the whole row empty rather than reporting a partial worst.
std::optional<double> NodeGridRow::worstPercent() const
{
    double worst = 0.0;
    for (int node = 0; node < analysis::kNumDecayBands; ++node)
    {
        const auto error = accuracy.errorPercent (node);
        if (! error)
            return std::nullopt;
        worst = std::max (worst, std::abs (*error));
    }
    return worst;
}

namespace
{
std::string describe (const NodeGridRow& row)
{
    // The rate is truncated to whole Hz, e.g. "…, 44100 Hz, DECAY 30 s". The filter in
    // measureNodeGrid matches against this same text.
    return std::string (spaceName (row.space)) + ", " + std::to_string ((int) row.sampleRate) + " Hz, " + row.label;
}
} // namespace

std::vector<NodeGridRow> measureNodeGrid (int threads, const std::function<void (const std::string&)>& progress,
                                          const std::string& only)
{
    std::vector<NodeGridRow> rows;
    const auto cases = nodeGridCases();
    for (const auto& space : kSpaces)
        if (hasLoopCascades (space.index))
            for (const double rate : kNodeGridRates)
                for (const auto& c : cases)
                    if (NodeGridRow row { space.index, rate, c.label, {} }; describe (row).find (only) != std::string::npos)
                        rows.push_back (row);

    std::mutex lock;
    // Each worker takes the next row index from the atomic counter, so every row is measured by
    // exactly one worker. Workers write only their own row; the mutex serialises only the progress
    // callback.
    std::atomic<std::size_t> next { 0 };
    std::vector<std::thread> workers;
    // At least one worker runs even when threads is zero or negative.
    for (int t = 0; t < std::max (1, threads); ++t)
        workers.emplace_back ([&] {
            for (std::size_t i = next++; i < rows.size(); i = next++)
            {
                auto& row = rows[i];
                // The matching case always exists, because every row was built from a case label.
                // Its parameters are copied and then given the row's space.
                auto params = std::find_if (cases.begin(), cases.end(), [&] (const NodeCase& c) { return c.label == row.label; })->params;
                params.space = row.space;
                row.accuracy = measureNodeAccuracy (params, row.sampleRate);
                const std::lock_guard<std::mutex> guard (lock);
                progress (describe (row));
            }
        });
    // All workers are joined before the rows are returned, so every selected row has its accuracy
    // filled in.
    for (auto& worker : workers)
        worker.join();
    return rows;
}

namespace
{
std::string fixed (double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision (decimals) << value;
    return text.str();
}

std::string rateText (double rate)
{
    return rate == 44100.0 ? "44.1 kHz" : fixed (rate / 1000.0, 0) + " kHz";
}

constexpr double kGoalPercent = 5.0;

// An unreached node reads "not reached". Otherwise the cell is the signed error to one decimal,
// bolded past 5 %, e.g. -6.2 gives "**-6.2**".
std::string errorCell (const std::optional<double>& error)
{
    if (! error)
        return "not reached";
    const std::string cell = (*error >= 0.0 ? "+" : "") + fixed (*error, 1);
    return std::abs (*error) > kGoalPercent ? "**" + cell + "**" : cell;
}
} // namespace

// Writes the tables in kSpaces order, skipping spaces without loop cascades. Within a table, rows
// keep the order they were given in.
std::string nodeGridMarkdown (const std::vector<NodeGridRow>& rows, double wallSeconds)
{
    std::ostringstream out;
    out << "# Decay at the solver nodes\n\n"
           "Error of the measured reverberation time against the request, in percent, at the six solver nodes "
           "(63, 245, 693, 2049 and 5292 Hz and 18.96 kHz, the top one at most 0.47 x the rate), each measured in a "
           "third of an octave around it (a twelfth at the top), with the band energies of "
        << kNodeResponses
        << " responses summed before the backward integration (impulses into the left and the right input in turn, "
           "both outputs kept, the modulation moving on between them). Every case starts from a flat 2 s tail at "
           "SIZE 100 %, DIFFUSION 75 and MOD DEPTH 35 % and changes one setting. **Bold**: outside 5 %. "
           "Written by `nimb-report --node-grid`.\n\n";

    int measured = 0, within = 0, unreached = 0;
    // Signed but compared by magnitude. If no node was measured it stays 0 and worstWhere stays
    // empty in the outcome line.
    double worst = 0.0;
    std::string worstWhere;
    for (const auto& space : kSpaces)
    {
        if (! hasLoopCascades (space.index))
            continue;
        out << "## " << space.name << "\n\n| Rate | Case | 63 Hz | 245 Hz | 693 Hz | 2049 Hz | 5292 Hz | top |\n"
               "|---|---|---|---|---|---|---|---|\n";
        for (const auto& row : rows)
        {
            if (row.space != space.index)
                continue;
            out << "| " << rateText (row.sampleRate) << " | " << row.label << " |";
            for (int node = 0; node < analysis::kNumDecayBands; ++node)
            {
                const auto error = row.accuracy.errorPercent (node);
                out << ' ' << errorCell (error) << " |";
                if (! error)
                {
                    ++unreached;
                    continue;
                }
                ++measured;
                if (std::abs (*error) <= kGoalPercent)
                    ++within;
                // Strictly larger replaces the worst, so the first of equal errors keeps the
                // location.
                if (std::abs (*error) > std::abs (worst))
                {
                    worst = *error;
                    worstWhere = std::string (space.name) + ", " + rateText (row.sampleRate) + ", " + row.label
                               + ", node " + std::to_string (node);
                }
            }
            out << '\n';
        }
        out << '\n';
    }

    out << "## Outcome\n\n" << within << " of " << measured << " measured nodes within 5 %";
    if (unreached > 0)
        out << ", " << unreached << " not reached";
    out << "; worst " << (worst >= 0.0 ? "+" : "") << fixed (worst, 1) << " % (" << worstWhere << ").\n\n"
        << "Run time: " << fixed (wallSeconds, 0) << " s.\n";
    return out.str();
}

} // namespace nimb::report

/*
 * Wraps another Google Benchmark reporter and adds peer ratio counters to the runs that stand for
 * a median before passing them on. Runs are matched by function name against a PeerRoster. A
 * peer's run records its per_frame cost under the counter name the roster gives it. A comparable
 * run then gets one counter for each peer already recorded: its own cost divided by that peer's.
 * Only peers reported earlier count, so the order in which benchmarks run matters. Each median
 * that has per_frame is kept, and Finalize can print them all as a table.
 */
#include "PeerRatioReporter.h"

#include <cstdio>
#include <ostream>

namespace nimb::bench
{
namespace
{
// An aggregate counts only as its median row. A plain run counts only when there is a single
// repetition, because with more repetitions the median aggregate carries the figure.
bool standsForMedian (const benchmark::BenchmarkReporter::Run& run)
{
    if (run.error_occurred)
        return false;
    if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate)
        return run.aggregate_name == "median";
    return run.repetitions <= 1;
}

template <typename Value>
std::string formatted (const char* format, Value value)
{
    char text[128];
    // snprintf cuts text at 127 characters and always ends it with a terminator.
    std::snprintf (text, sizeof (text), format, value);
    return text;
}
} // namespace

PeerRatioReporter::PeerRatioReporter (std::unique_ptr<benchmark::BenchmarkReporter> innerReporter,
                                      const PeerRoster& peerRoster,
                                      bool printSummary)
    : inner (std::move (innerReporter)), roster (peerRoster), summaryWanted (printSummary)
{
}

bool PeerRatioReporter::ReportContext (const Context& context)
{
    // The library points only this reporter at the output file.
    inner->SetOutputStream (&GetOutputStream());
    // The error stream too, so the inner reporter writes to the same places as this one.
    inner->SetErrorStream (&GetErrorStream());
    return inner->ReportContext (context);
}

void PeerRatioReporter::ReportRuns (const std::vector<Run>& runs)
{
    // A copy, because the runs arrive const; the inner reporter receives the copy with the added
    // counters.
    auto withRatios = runs;
    for (auto& run : withRatios)
        if (standsForMedian (run))
            addRatios (run);
    inner->ReportRuns (withRatios);
}

void PeerRatioReporter::addRatios (Run& run)
{
    const auto perFrame = run.counters.find ("per_frame");
    if (perFrame == run.counters.end())
        return;

    const auto& name = run.run_name.function_name;
    const double secondsPerFrame = perFrame->second.value;
    Median median { name, secondsPerFrame, {} };

    // A later peer with the same counter name overwrites the earlier cost. A run that is neither a
    // peer nor comparable still enters the summary, with no ratios.
    if (const auto peer = roster.ratioCounterOfPeer.find (name); peer != roster.ratioCounterOfPeer.end())
        peerSecondsPerFrame[peer->second] = secondsPerFrame;
    else if (roster.comparableToPeers.count (name) != 0)
        for (const auto& [counter, peerSeconds] : peerSecondsPerFrame)
        {
            // For example, 30 ns per frame against a peer's 60 ns gives 0.5, which the summary
            // prints as 0.500x.
            run.counters[counter] = benchmark::Counter (secondsPerFrame / peerSeconds);
            median.ratios[counter] = secondsPerFrame / peerSeconds;
        }

    medians.push_back (std::move (median));
}

void PeerRatioReporter::Finalize()
{
    // The inner reporter finishes first, so the summary comes after its output.
    inner->Finalize();
    if (summaryWanted)
        printSummary();
}

void PeerRatioReporter::printSummary() const
{
    auto& out = GetOutputStream();
    out << "\nMedian cost per stereo frame, and as a multiple of each peer's (below 1: cheaper)\n";
    out << formatted ("%-48s", "benchmark") << formatted ("%11s", "ns/frame");
    for (const auto& peer : peerSecondsPerFrame)
        out << formatted ("%13s", peer.first.c_str());
    out << '\n';

    for (const auto& median : medians)
    {
        // Seconds are printed as nanoseconds: 2.5e-8 s shows as 25.00.
        out << formatted ("%-48s", median.name.c_str()) << formatted ("%11.2f", median.secondsPerFrame * 1.0e9);
        for (const auto& peer : peerSecondsPerFrame)
        {
            const auto ratio = median.ratios.find (peer.first);
            // Rows without that peer's ratio, the peers' own rows among them, get a blank cell of
            // the same 13-character width, so the columns stay aligned.
            out << (ratio == median.ratios.end() ? std::string (13, ' ') : formatted ("%12.3fx", ratio->second));
        }
        out << '\n';
    }
}
} // namespace nimb::bench

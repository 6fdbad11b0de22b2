#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nimb::bench
{
// Which benchmarks are peers and which of ours run at the peers' sample rate
// and block size, so that their costs per frame can be divided.
struct PeerRoster
{
    std::map<std::string, std::string> ratioCounterOfPeer; // benchmark name -> counter name, e.g. "vs_juce"
    std::set<std::string> comparableToPeers;
};

// Hands every run on to another reporter after adding, to each median of a
// comparable benchmark, its median "per_frame" divided by each peer's median
// measured earlier in the same run (below 1: we are cheaper). With one
// repetition the single run stands in for the median. Peers must therefore be
// registered before the benchmarks compared with them.
class PeerRatioReporter : public benchmark::BenchmarkReporter
{
public:
    PeerRatioReporter (std::unique_ptr<benchmark::BenchmarkReporter> inner, const PeerRoster& roster, bool printSummary);

    bool ReportContext (const Context& context) override;
    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Median
    {
        std::string name;
        double secondsPerFrame;
        std::map<std::string, double> ratios;
    };

    void addRatios (Run& run);
    void printSummary() const;

    std::unique_ptr<benchmark::BenchmarkReporter> inner;
    const PeerRoster& roster;
    const bool summaryWanted;
    std::map<std::string, double> peerSecondsPerFrame; // counter name -> median
    std::vector<Median> medians;
};
} // namespace nimb::bench

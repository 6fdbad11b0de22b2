/*
 * Runs every measurement of the report. It queues jobs for automation steps at each rate,
 * single-parameter steps per rate and space, and decay, loop gains and multitap windows per space
 * and rate. A pool of threads pulls the jobs from a shared atomic counter. Tail quality is then
 * measured on the calling thread. Finally each result list is sorted so the tables come out in a
 * fixed order. One mutex guards both the result vectors and the progress callback, so progress is
 * never called from two threads at once.
 */
#include "ReportResults.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <tuple>

namespace nimb::report
{

const DecayMeasurement* ReportResults::decay (int space, double sampleRate, int contour) const
{
    // A linear search. The rate must match exactly, and the contour is matched by its name in
    // kContours. Returns nullptr when that case was not measured.
    for (const auto& m : decays)
        if (m.space == space && m.sampleRate == sampleRate && std::strcmp (m.contour.name, kContours[(std::size_t) contour].name) == 0)
            return &m;
    return nullptr;
}

ReportResults measureEverything (int threads, const std::function<void (const std::string&)>& progress)
{
    const auto started = std::chrono::steady_clock::now();
    ReportResults results;
    std::mutex lock;
    std::vector<std::function<void()>> jobs;

    const auto finished = [&] (const std::string& what) {
        const std::lock_guard<std::mutex> guard (lock);
        progress (what);
    };

    // The slowest jobs first, so the workers end together.
    for (const double rate : kStepSampleRates)
        jobs.push_back ([&, rate] {
            // Each job measures outside the lock and takes the lock only to report progress and
            // append. The lambdas capture results and lock by reference, which holds because every
            // worker is joined before they go out of scope.
            auto steps = measureAutomationSteps (rate);
            finished ("automation steps at " + std::to_string ((int) rate) + " Hz");
            const std::lock_guard<std::mutex> guard (lock);
            results.automation.push_back (std::move (steps));
        });

    for (const double rate : kParameterStepSampleRates)
        for (const int space : kBreakdownSpaces)
            jobs.push_back ([&, space, rate] {
                auto steps = measureParameterSteps (space, rate);
                finished (std::string ("single-parameter steps, ") + spaceName (space) + " at " + std::to_string ((int) rate)
                          + " Hz");
                const std::lock_guard<std::mutex> guard (lock);
                results.parameterSteps.push_back (std::move (steps));
            });

    for (const auto& space : kSpaces)
        for (const double rate : kSampleRates)
            jobs.push_back ([&, space, rate] {
                std::vector<DecayMeasurement> decays;
                for (const auto& contour : kContours)
                    decays.push_back (measureDecay (space.index, rate, contour, rate == kPlotSampleRate));

                std::optional<LoopGainSurvey> survey;
                // Every space except Nonlin gets a loop-gain survey. Only Nonlin gets the six
                // window measurements (two decays times three shapes).
                if (hasLoopCascades (space.index))
                    survey = surveyLoopGains (space.index, rate);

                std::vector<NonlinWindow> windows;
                if (space.index == kNonlinSpace)
                    for (const float decay : kWindowDecays)
                        for (const auto& shape : kWindowShapes)
                            windows.push_back (measureNonlinWindow (rate, decay, shape));

                finished (std::string (space.name) + " at " + std::to_string ((int) rate) + " Hz");
                const std::lock_guard<std::mutex> guard (lock);
                for (auto& d : decays)
                    results.decays.push_back (std::move (d));
                if (survey)
                    results.loopGains.push_back (std::move (*survey));
                for (auto& w : windows)
                    results.nonlinWindows.push_back (w);
            });

    // Post-incrementing the atomic hands each job index to exactly one worker. A worker stops once
    // the index passes the end. A threads value of zero or less still starts one worker.
    std::atomic<std::size_t> next { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < std::max (1, threads); ++t)
        workers.emplace_back ([&] {
            for (std::size_t j = next++; j < jobs.size(); j = next++)
                jobs[j]();
        });
    for (auto& worker : workers)
        worker.join();

    // On the calling thread: a hosted plug-in is made through the message
    // thread, which a worker would wait for in vain.
    results.tailQuality = measureTailQuality (finished);

    // Fixed order for the tables, whatever order the workers finished in.
    std::sort (results.automation.begin(), results.automation.end(),
               [] (const auto& a, const auto& b) { return a.sampleRate < b.sampleRate; });
    // parameterSteps are ordered by rate first, then space.
    std::sort (results.parameterSteps.begin(), results.parameterSteps.end(), [] (const auto& a, const auto& b) {
        return std::tie (a.sampleRate, a.space) < std::tie (b.sampleRate, b.space);
    });
    std::sort (results.loopGains.begin(), results.loopGains.end(), [] (const auto& a, const auto& b) {
        return std::tie (a.space, a.sampleRate) < std::tie (b.space, b.sampleRate);
    });
    // stable_sort keeps the kWindowShapes order among windows with the same rate and decay,
    // because one job appends them in that order.
    std::stable_sort (results.nonlinWindows.begin(), results.nonlinWindows.end(), [] (const auto& a, const auto& b) {
        return std::tie (a.sampleRate, a.decaySeconds) < std::tie (b.sampleRate, b.decaySeconds);
    });
    // Each space-and-rate group comes from a single job in kContours order, and stable_sort
    // preserves that order, which writePlots relies on.
    std::stable_sort (results.decays.begin(), results.decays.end(), [] (const auto& a, const auto& b) {
        return std::tie (a.space, a.sampleRate) < std::tie (b.space, b.sampleRate);
    });

    // The wall time covers the workers, the tail-quality run and the sorting.
    results.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    return results;
}

} // namespace nimb::report

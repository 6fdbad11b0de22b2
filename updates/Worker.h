#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace kalder::updates
{
/** The background thread of one update check. It runs its job once at background priority; destroying it
    waits for the job to end, so whoever owns it must first make the job return (cancel the request). */
class Worker : private juce::Thread
{
public:
    Worker (const juce::String& threadName, std::function<void()> job);
    ~Worker() override;

    void start();
    void join();
    bool hasStarted() const noexcept { return started; }

private:
    void run() override;

    std::function<void()> job;
    bool started = false;
};
} // namespace kalder::updates

#include "Worker.h"

namespace kalder::updates
{
Worker::Worker (const juce::String& threadName, std::function<void()> jobToRun)
    : juce::Thread (threadName), job (std::move (jobToRun))
{
}

Worker::~Worker()
{
    join();
}

void Worker::start()
{
    started = startThread (juce::Thread::Priority::background);
}

void Worker::join()
{
    // Never killed: the job holds locks and a network stream, and cancelling the stream makes it return.
    if (started)
        waitForThreadToExit (-1);
}

void Worker::run()
{
    job();
}
} // namespace kalder::updates

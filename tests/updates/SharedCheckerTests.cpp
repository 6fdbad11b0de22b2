// The editors' shared checker: closing the last editor cancels a running check without waiting for
// it, and the worker stays owned until it ends.

#include "LocalHttpServer.h"
#include "ThreadCensus.h"

#include "PluginProcessor.h"
#include "editor/window/PluginEditor.h"
#include "updates/SharedChecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace kalder::updates;

namespace
{
    struct Gate
    {
        void open()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                opened = true;
            }
            changed.notify_all();
        }

        bool isOpen()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return opened;
        }

        void waitUntilOpen (std::chrono::milliseconds atMost = std::chrono::hours (1))
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait_for (lock, atMost, [this] { return opened; });
        }

        std::mutex mutex;
        std::condition_variable changed;
        bool opened = false;
    };

    bool eventually (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 2000 && ! condition(); ++i)
            juce::Thread::sleep (5);

        return condition();
    }
}

// A check hangs on a server that never answers. When the last editor closes, the request is
// cancelled; the worker then notes the failure, drawing the back-off's jitter from a gate that this
// test holds shut: the worker stays busy, as it would behind a network call that ignores the cancel.
// The close must return while the gate is still shut. (A valve opens it after 10 s, so a close that
// waits for the worker fails this test instead of hanging it.)
TEST (SharedChecker, ClosingTheLastEditorNeverWaitsForARunningCheck)
{
    LocalHttpServer server ([] (const std::string&) { return LocalHttpServer::silence(); });
    const auto gate = std::make_shared<Gate>();
    NimbReverbAudioProcessor processor;
    auto editor = std::make_unique<NimbReverbAudioProcessorEditor> (processor);
    const int threadsBeforeTheCheck = threadsOfThisProcess();
    {
        juce::SharedResourcePointer<SharedChecker> shared;
        auto& checker = shared->get();
        checker.setEnabledOverride (1);
        checker.configure ("Closing", "1.1.13", server.url ("/api/updates"));
        checker.setRandomSource ([gate] (juce::int64) { gate->waitUntilOpen(); return (juce::int64) 0; });
        checker.maybeStart();
        ASSERT_TRUE (eventually ([&] { return server.requestCount() == 1; }));
    }

    std::thread valve ([gate] { gate->waitUntilOpen (std::chrono::seconds (10)); gate->open(); });
    editor.reset();
    const bool closedWhileTheWorkerWasBusy = ! gate->isOpen();
    const int threadsAfterClosing = threadsOfThisProcess();
    gate->open();
    valve.join();

    EXPECT_TRUE (closedWhileTheWorkerWasBusy);
    // The worker still runs, owned by the process, and ends on its own.
    EXPECT_GT (threadsAfterClosing, threadsBeforeTheCheck);
    EXPECT_TRUE (eventually ([&] { return threadsOfThisProcess() == threadsBeforeTheCheck; }));
}

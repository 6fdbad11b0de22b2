// The update check as a user meets it: an editor on the screen starts it, the first one says once that it
// checks, and a failed check holds the next attempt back also across editors closed and opened.

#include "window/PeerInput.h"

#include "ui/Settings.h"
#include "updates/SharedChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#if KALDER_UPDATE_CHECK

namespace
{
using nimb::test::DesktopEditor;
using nimb::test::pumpMessagesFor;
using SharedChecker = juce::SharedResourcePointer<kalder::updates::SharedChecker>;

// A port on this machine that counts the requests knocking and hangs up on each, so every check fails at
// once, as it does for a user offline.
class HangingUpService
{
public:
    HangingUpService() : thread ([this] { serve(); })
    {
        while (! listening)
            std::this_thread::yield();
    }

    ~HangingUpService()
    {
        socket.close();
        thread.join();
    }

    juce::String endpoint() const { return "http://127.0.0.1:" + juce::String (port.load()) + "/api/updates"; }
    int requests() const { return knocks; }

private:
    void serve()
    {
        socket.createListener (0, "127.0.0.1");
        port = socket.getBoundPort();
        listening = true;

        while (std::unique_ptr<juce::StreamingSocket> caller { socket.waitForNextConnection() })
            ++knocks;
    }

    juce::StreamingSocket socket;
    std::atomic<int> port { 0 }, knocks { 0 };
    std::atomic<bool> listening { false };
    std::thread thread;
};

// The checker's word on its last check: none running, none due.
bool settled (kalder::updates::Checker& checker)
{
    for (int waited = 0; waited < 5000 && (checker.isInFlight() || checker.isDue()); waited += 50)
        pumpMessagesFor (50.0);

    return ! checker.isInFlight() && ! checker.isDue();
}

TEST (UpdateCheckWindows, AShownEditorChecksSaysSoOnceAndAFailureHoldsTheNextTryBackAcrossEditors)
{
    plexa::ui::Settings().setBool (nimb::ui::UpdateCheckNote::saidKey, false);
    HangingUpService service;

    {
        SharedChecker shared;
        auto& checker = shared->get();
        checker.setEnabledOverride (1);
        DesktopEditor shown;
        checker.configure ("Nrv1", "1.0.0", service.endpoint());
        EXPECT_FALSE (shown.editor->getUpdateNotice().isVisible()) << "nothing is offered, so the notice hides";

        EXPECT_TRUE (settled (checker));
        EXPECT_EQ (service.requests(), 1) << "the editor on the screen started the check";
        EXPECT_TRUE (shown.editor->getUpdateCheckNote().isVisible()) << "the first editor says that it checks";
    }

    // Every editor closed (the process's checker with them), another one opened.
    SharedChecker shared;
    shared->get().setEnabledOverride (1);
    DesktopEditor again;
    shared->get().configure ("Nrv1", "1.0.0", service.endpoint());
    pumpMessagesFor (1000.0);
    EXPECT_EQ (service.requests(), 1) << "the failure's back-off outlives the editors";
    EXPECT_FALSE (again.editor->getUpdateCheckNote().isVisible()) << "said once only";
}
} // namespace

#endif

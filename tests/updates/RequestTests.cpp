/*
 * Runs real requests from Checker against LocalHttpServer. The tests check the request line and
 * headers, which answers are stored, the change broadcast, the notice built from the result,
 * redirect handling, the deadline and cancellation. The stored values are read straight from the
 * settings file under XDG_CONFIG_HOME, not through Settings, so each expectation shows what
 * reached disk. Each case uses its own product name, which keeps its stored keys apart from those
 * of other cases.
 */
#include "LocalHttpServer.h"

#include "updates/Checker.h"
#include "updates/UpdateNotice.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <memory>

using namespace kalder::updates;

namespace
{
    // The answer lists a download for each platform; the tests expect the linux entry to be
    // chosen.
    const std::string goodAnswer = R"({"latest":"1.2.0","page":"https://kalder.audio/nimb",)"
                                   R"("download":{"linux":"https://kalder.audio/d/nimb-1.2.0.tar.gz","mac":"https://kalder.audio/d/nimb.pkg"}})";

    // Builds a JSON object exactly bytes long. The head takes 25 characters and the tail 2, so
    // 16384 bytes gives 16357 padding characters. bytes must be at least 27.
    std::string answerOfSize (size_t bytes)
    {
        const std::string head = R"({"latest":"1.2.0","pad":")";
        const std::string tail = "\"}";
        return head + std::string (bytes - head.size() - tail.size(), 'x') + tail;
    }

    juce::String storedText (const juce::String& key)
    {
        // Returns "<absent>" when the file or the key is missing, so a missing key can be told
        // apart from an empty value.
        const auto file = juce::File (std::getenv ("XDG_CONFIG_HOME")).getChildFile ("Kalder Audio/KalderUI.settings");

        if (auto xml = juce::parseXML (file))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");

        return "<absent>";
    }

    // The "Host" header of a request head, e.g. "127.0.0.1:40123".
    std::string hostOf (const std::string& head)
    {
        const auto start = head.find ("\r\nHost: ") + 8;
        return head.substr (start, head.find ("\r\n", start) - start);
    }

    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    };

    using Clock = std::chrono::steady_clock;

    long long millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
    }

    // Checks the condition every 5 ms and returns false once timeoutMs has passed without it
    // holding.
    bool waitFor (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto start = Clock::now();

        while (! condition())
        {
            if (millisecondsSince (start) > timeoutMs)
                return false;

            juce::Thread::sleep (5);
        }

        return true;
    }
}

TEST (UpdateRequest, StoresAGoodAnswerAndFeedsTheNotice)
{
    LocalHttpServer server ([] (const std::string&) { return LocalHttpServer::response (200, goodAnswer); });

    Checker checker;
    ChangeCounter listener;
    checker.addChangeListener (&listener);
    checker.setEnabledOverride (1);
    // The product and version given here show up in the query string checked below.
    checker.configure ("Good", "1.1.13", server.url ("/api/updates"));

    // before and after bracket the run, so checkedAt must fall between them.
    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (checker.run());
    const auto after = juce::Time::currentTimeMillis();

    const auto request = server.lastRequest();
    // rfind with position 0 only matches at the start, so this tests that the request begins with
    // that line.
    EXPECT_EQ (request.rfind ("GET /api/updates?product=Good&platform=linux&version=1.1.13 HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE (request.find ("\r\nAccept: application/json\r\n"), std::string::npos) << request;

    const auto info = checker.info();
    EXPECT_EQ (info.latestVersion, "1.2.0");
    EXPECT_EQ (info.pageUrl, "https://kalder.audio/nimb");
    EXPECT_EQ (info.downloadUrl, "https://kalder.audio/d/nimb-1.2.0.tar.gz");
    EXPECT_GE (info.checkedAt, before);
    EXPECT_LE (info.checkedAt, after);

    EXPECT_EQ (storedText ("updates.Good.latest"), "1.2.0");
    EXPECT_EQ (storedText ("updates.Good.download"), "https://kalder.audio/d/nimb-1.2.0.tar.gz");
    EXPECT_EQ (storedText ("updates.Good.checkedAt"), juce::String (info.checkedAt));

    // The change message is sent asynchronously; dispatching here delivers it before the count is
    // checked.
    checker.dispatchPendingMessages();
    EXPECT_EQ (listener.changes, 1);
    checker.removeChangeListener (&listener);

    auto notice = UpdateNotice::of (checker);
    EXPECT_TRUE (notice.isAvailable());
    EXPECT_EQ (notice.downloadUrl(), "https://kalder.audio/d/nimb-1.2.0.tar.gz");

    // A dismissal stores the latest version, which hides the notice for that version.
    checker.dismiss();
    EXPECT_EQ (storedText ("updates.Good.dismissed"), "1.2.0");
    EXPECT_FALSE (UpdateNotice::of (checker).isAvailable());

    // A checker created later starts from the stored answer and waits out the day.
    Checker later;
    later.setEnabledOverride (1);
    later.configure ("Good", "1.1.13", server.url ("/api/updates"));
    EXPECT_EQ (later.info().latestVersion, "1.2.0");
    // Not due, because the stored check time is within the day.
    EXPECT_FALSE (later.isDue());
}

TEST (UpdateRequest, AcceptsOnlyAWholeUsableAnswer)
{
    using Reply = LocalHttpServer::Reply;
    // Makes a reply that returns the same text whatever the request.
    const auto replyWith = [] (std::string text) -> Reply { return [text] (const std::string&) { return text; }; };

    struct Case { const char* label; Reply reply; bool stored; };

    // Nothing is stored for a non-2xx status, an empty body, more than 16384 bytes, a body that is
    // not an object or has no version, deep nesting, or a redirect to plain http on another host.
    // A relative redirect on the same server is followed. A redirect carrying user information is
    // refused even to the same host. A redirect loop ends in failure.
    const Case cases[] = {
        { "status 404", replyWith (LocalHttpServer::response (404, goodAnswer)), false },
        { "status 500", replyWith (LocalHttpServer::response (500, goodAnswer)), false },
        { "empty body", replyWith (LocalHttpServer::response (200, "")), false },
        { "exactly 16 KiB", replyWith (LocalHttpServer::response (200, answerOfSize (16384))), true },
        { "over 16 KiB", replyWith (LocalHttpServer::response (200, answerOfSize (16385))), false },
        { "a JSON array", replyWith (LocalHttpServer::response (200, R"(["1.2.0"])")), false },
        { "an error page", replyWith (LocalHttpServer::response (200, "<html>Bad gateway</html>")), false },
        { "no version", replyWith (LocalHttpServer::response (200, R"({"page":"https://kalder.audio/"})")), false },
        { "deep nesting", replyWith (LocalHttpServer::response (200, std::string (16000, '['))), false },
        { "redirect to plain http elsewhere",
          replyWith (LocalHttpServer::response (302, "", "Location: http://example.com/api/updates\r\n")), false },
        { "redirect on this machine",
          [] (const std::string& head) {
              // Only the first path is redirected; the request that follows the redirect gets the
              // good answer.
              return head.rfind ("GET /api/updates", 0) == 0
                   ? LocalHttpServer::response (307, "", "Location: /v2/updates?product=x\r\n")
                   : LocalHttpServer::response (200, goodAnswer);
          }, true },
        { "redirect with user information",
          [] (const std::string& head) {
              // Reusing the request's own Host leaves the user information as the only difference
              // from an accepted redirect.
              return head.rfind ("GET /api/updates", 0) == 0
                   ? LocalHttpServer::response (302, "", "Location: http://someone@" + hostOf (head) + "/v2/updates\r\n")
                   : LocalHttpServer::response (200, goodAnswer);
          }, false },
        { "endless redirects",
          replyWith (LocalHttpServer::response (302, "", "Location: /api/updates\r\n")), false },
    };

    int index = 0;

    for (const auto& c : cases)
    {
        LocalHttpServer server (c.reply);
        const auto product = "Answer" + juce::String (index++);

        Checker checker;
        checker.configure (product, "1.1.13", server.url ("/api/updates"));

        EXPECT_EQ (checker.run(), c.stored) << c.label;
        EXPECT_EQ (checker.info().latestVersion, c.stored ? "1.2.0" : "") << c.label;
        EXPECT_EQ (storedText ("updates." + product + ".latest"), c.stored ? "1.2.0" : "<absent>") << c.label;
        // The check time is stored only when an answer is stored.
        EXPECT_EQ (storedText ("updates." + product + ".checkedAt") != "<absent>", c.stored) << c.label;
    }
}

TEST (UpdateRequest, GivesUpOnASilentServerAtTheDeadlineAndBacksOff)
{
    LocalHttpServer server ([] (const std::string&) { return LocalHttpServer::silence(); });

    Checker checker;
    checker.setEnabledOverride (1);
    // With a 1000 ms deadline, the request must end between 950 ms and 2500 ms.
    checker.setDeadline (1000);
    checker.configure ("Silent", "1.1.13", server.url ("/api/updates"));

    const auto start = Clock::now();
    // maybeStart hands the request to a worker and returns while the request is still in flight.
    checker.maybeStart();
    ASSERT_TRUE (checker.isInFlight());
    ASSERT_TRUE (waitFor ([&] { return ! checker.isInFlight(); }, 10000));

    const auto elapsed = millisecondsSince (start);
    EXPECT_GE (elapsed, 950);
    EXPECT_LT (elapsed, 2500);
    // Exactly one request reached the server, so a timeout is not retried.
    EXPECT_EQ (server.requestCount(), 1);
    EXPECT_EQ (checker.info().latestVersion, "");
    EXPECT_FALSE (checker.isDue()); // the failure armed the back-off
}

TEST (UpdateRequest, DestroyingTheCheckerMidRequestCancelsAndJoinsPromptly)
{
    LocalHttpServer server ([] (const std::string&) { return LocalHttpServer::silence(); });

    auto checker = std::make_unique<Checker>();
    checker->setEnabledOverride (1);
    checker->configure ("Closing", "1.1.13", server.url ("/api/updates"));
    checker->maybeStart();
    // Waits until the request has reached the server, so the destructor below runs while a request
    // is open.
    ASSERT_TRUE (waitFor ([&] { return server.requestCount() == 1; }, 5000));
    juce::Thread::sleep (100); // let the worker settle into waiting for the answer

    const auto start = Clock::now();
    // The server never answers, yet destroying the checker must cancel the request and join the
    // worker within 1500 ms.
    checker.reset();
    EXPECT_LT (millisecondsSince (start), 1500);
}

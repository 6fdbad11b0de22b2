#pragma once

#include "Info.h"
#include "Platform.h"
#include "Service.h"
#include "Worker.h"
#include "toolkit/ui/Settings.h"

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kalder::updates
{
/** Asks the maker's web service, at most once a day and off the message thread, whether a newer version of
    the product exists, and keeps the answer in the shared UI settings file. One checker serves every editor of
    the process: editors hold it through juce::SharedResourcePointer<SharedChecker>, which never makes closing
    an editor wait for a running check. Destroying a checker cancels its request and waits for its worker.
    After a check that stored an answer it sends a change message; listeners then read info() on the message
    thread. Failures stay silent and push the next attempt back, from one minute doubling up to six hours. */
class Checker : public juce::ChangeBroadcaster
{
public:
    /** Monotonic milliseconds. */
    using Clock = std::function<juce::int64()>;
    /** A whole number from 0 to the given bound, both included. */
    using RandomSource = std::function<juce::int64 (juce::int64 maxInclusive)>;

    static constexpr int defaultDeadlineMs = 12000;
    static constexpr int connectTimeoutMs = 5000;
    static constexpr int maxRedirects = 2;
    static constexpr int maxBodyBytes = 16384;
    static constexpr juce::int64 checkIntervalMs = 86400000;
    static constexpr const char* threadName = "Kalder update check";
    static constexpr const char* disablingVariable = "KALDER_NO_UPDATE_CHECK";

    Checker();
    ~Checker() override;

    /** Sets what to ask about and where, then seeds the cached answer from the settings file. */
    void configure (const juce::String& productKey, const juce::String& currentVersion,
                    const juce::String& endpoint = Service().endpoint());

    /** The maker's site and the hosts a download link may point at. */
    void setService (const Service& service);
    Service service() const;

    /** How far failed checks push the next attempt back. A checker keeps its own unless given one to share:
        the checkers of one process share theirs, so that the end of a checker (its last editor closed)
        does not forget it, and an offline user is not asked again on every editor opened. */
    struct Backoff
    {
        std::mutex lock;
        int failures = 0;
        juce::int64 retryAt = 0;   // monotonic milliseconds; 0: none
    };

    void shareBackoff (std::shared_ptr<Backoff> shared);

    /** 1 forces checks on, 0 off; -1 (the default) follows the environment and the user's preference. */
    void setEnabledOverride (int override);

    void setClock (Clock monotonicMs);
    void setRandomSource (RandomSource source);
    void setDeadline (int milliseconds);

    /** Starts a check on a worker thread when the rules allow; called periodically on the message thread. */
    void maybeStart();

    /** Whether maybeStart() would start a check now. */
    bool isDue() const;
    bool isEnabled() const;
    bool isInFlight() const noexcept { return inFlight; }

    /** One complete request; true when a usable answer was stored. Runs on the worker thread. */
    bool run();

    /** Updates the back-off after a check. */
    void noteResult (bool ok);

    /** Cancels a running request and starts no other. Returns at once: the worker ends on its own
        shortly after, and the destructor waits for it. */
    void cancel();

    /** The settings key of one of this product's update values, e.g. "updates.Nrv1.latest". */
    juce::String key (const juce::String& name) const;

    Info info() const;

    /** The version whose notice the user dismissed, empty if none. */
    juce::String dismissedVersion() const;

    /** Never offers the cached latest version again; a newer one is offered. */
    void dismiss();

    static bool isNewer (const juce::String& a, const juce::String& b);

private:
    class ExitListener;
    struct Fetch;

    juce::int64 monotonicNow() const;
    juce::String readText (const juce::String& name, const juce::String& fallback) const;
    void writeText (const juce::String& name, const juce::String& value);
    bool preferenceAllowsChecks() const;

    std::optional<juce::String> fetchBody (const juce::URL& url, std::atomic<bool>& cancelled);
    std::unique_ptr<juce::WebInputStream> openStream (const juce::URL& url, std::atomic<bool>& cancelled,
                                                      ExitListener& listener);
    void publish (juce::WebInputStream* stream);

    mutable std::recursive_mutex stateLock;
    std::recursive_mutex streamLock;
    juce::String productKey;
    juce::String currentVersion;
    juce::String endpoint;
    juce::String keyPrefix { "updates." };
    Clock clock;
    std::shared_ptr<Backoff> backoff = std::make_shared<Backoff>();
    Info cached;
    plexa::ui::Settings settings;
    std::atomic<int> enabledOverride { -1 };
    std::atomic<bool> inFlight { false };
    std::unique_ptr<Worker> worker;

    Service site;
    Platform platform = thisPlatform();
    RandomSource randomSource;
    juce::Random random;
    int deadlineMs = defaultDeadlineMs;

    // Guarded by the stream lock: the open stream and the running request's cancelled flag, so the deadline
    // and the destructor can stop whatever is in progress.
    juce::WebInputStream* openStreamPtr = nullptr;
    std::atomic<bool>* activeCancelled = nullptr;
    std::atomic<bool> closing { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Checker)
};
} // namespace kalder::updates

/*
 * Runs one update check at a time on a worker thread: maybeStart asks isDue, then starts a Worker
 * whose task calls run and then noteResult. run fetches the answer through fetchBody, parses it,
 * stores it in memory and in the settings file, and sends a change message. Two recursive locks
 * split the shared state. stateLock guards configuration, the cached answer and the worker.
 * streamLock guards the open stream and the running request's cancelled flag, so cancel, the
 * deadline and the destructor can stop a request from other threads. configure must come first,
 * since isDue and run give up while the product or version is empty.
 */
#include "Checker.h"
#include "Answer.h"
#include "Deadline.h"
#include "UrlPolicy.h"
#include "Version.h"

#include <chrono>
#include <cstdlib>

namespace kalder::updates
{
/** Keeps a request going exactly while it has not been cancelled. */
class Checker::ExitListener : public juce::WebInputStream::Listener
{
public:
    explicit ExitListener (std::atomic<bool>& cancelledFlag) : cancelled (cancelledFlag) {}

    // JUCE stops the request when this returns false, so a cancel during sending ends it early.
    bool postDataSendProgress (juce::WebInputStream&, int, int) override { return ! cancelled; }

private:
    std::atomic<bool>& cancelled;
};

namespace
{
    using Lock = std::lock_guard<std::recursive_mutex>;

    // One minute for the first failure and six hours as the ceiling of the back-off in noteResult.
    constexpr juce::int64 kFirstRetryMs = 60000;
    constexpr juce::int64 kLongestRetryMs = 21600000;

    bool isRedirectStatus (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // Location may be absolute or relative to the origin of the request that answered with it.
    juce::String redirectTarget (const juce::String& from, const juce::String& location)
    {
        // An absolute location is returned unchanged; fetchBody still passes every target through
        // isAllowedRedirect.
        if (location.contains ("://"))
            return location;

        // A protocol-relative "//" location, or a path without a leading slash, yields an empty
        // target, which fetchBody treats as a refusal.
        if (! location.startsWithChar ('/') || location.startsWith ("//"))
            return {};

        // The scheme and host of the answering request are kept, cut at the first '/', '?' or '#'
        // after "://", and the location's path is appended.
        const auto schemeEnd = from.indexOf ("://") + 3;
        const auto pathStart = from.indexOfAnyOf ("/?#", schemeEnd);
        return (pathStart < 0 ? from : from.substring (0, pathStart)) + location;
    }
}

Checker::Checker() = default;

Checker::~Checker()
{
    // Cancelling first lets the worker end quickly, so the join below waits only briefly.
    cancel();

    std::unique_ptr<Worker> running;
    {
        const Lock sl (stateLock);
        running = std::move (worker);
    }

    // Destroying a Worker joins it, and the worker takes stateLock in noteResult; holding the lock
    // here could deadlock.
    running.reset(); // joins; never under the state lock, which the worker takes on its way out
}

void Checker::configure (const juce::String& newProductKey, const juce::String& newCurrentVersion,
                         const juce::String& newEndpoint)
{
    const Lock sl (stateLock);
    productKey = newProductKey;
    currentVersion = newCurrentVersion;
    endpoint = newEndpoint;

    // The cached answer is rebuilt from the settings file because key() now uses the new
    // productKey; the fields must be assigned before these reads.
    cached = {};
    cached.productKey = productKey;
    cached.currentVersion = currentVersion;
    cached.latestVersion = readText ("latest", {});
    cached.pageUrl = readText ("page", {});
    cached.downloadUrl = readText ("download", {});
    cached.checkedAt = readText ("checkedAt", "0").getLargeIntValue();
}

void Checker::setService (const Service& newService)
{
    const Lock sl (stateLock);
    site = newService;
}

Service Checker::service() const
{
    const Lock sl (stateLock);
    return site;
}

// Values outside the range are clamped, so 5 becomes 1 and -7 becomes -1.
void Checker::setEnabledOverride (int newOverride)   { enabledOverride = juce::jlimit (-1, 1, newOverride); }

void Checker::setClock (Clock monotonicMs)
{
    const Lock sl (stateLock);
    clock = std::move (monotonicMs);
}

void Checker::setRandomSource (RandomSource source)
{
    const Lock sl (stateLock);
    randomSource = std::move (source);
}

void Checker::setDeadline (int milliseconds)
{
    const Lock sl (stateLock);
    deadlineMs = juce::jmax (1, milliseconds);
}

juce::int64 Checker::monotonicNow() const
{
    const Lock sl (stateLock);

    // An injected clock replaces steady_clock, so back-off timing can be driven without waiting.
    if (clock)
        return clock();

    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

juce::String Checker::key (const juce::String& name) const
{
    const Lock sl (stateLock);
    return keyPrefix + productKey + "." + name;
}

juce::String Checker::readText (const juce::String& name, const juce::String& fallback) const
{
    return settings.getText (key (name), fallback);
}

void Checker::writeText (const juce::String& name, const juce::String& value)
{
    settings.setValue (key (name), value);
}

bool Checker::preferenceAllowsChecks() const
{
    return settings.getBool ("checkForUpdates", true);
}

bool Checker::isEnabled() const
{
    // The atomic is read once, so the test and the result below use the same value.
    const int override = enabledOverride;

    if (override >= 0)
        return override == 1;

    // Set at all, even to an empty value, means no checks.
    return std::getenv (disablingVariable) == nullptr && preferenceAllowsChecks();
}

bool Checker::isDue() const
{
    if (! isEnabled() || inFlight || closing)
        return false;

    const Lock sl (stateLock);

    if (productKey.isEmpty() || currentVersion.isEmpty())
        return false;

    // A checkedAt in the future (clock set back, edited file) counts as stale, or it would block checks for good.
    const auto sinceLastCheck = juce::Time::currentTimeMillis() - cached.checkedAt;

    // Example: a check stored 3 hours ago is within the 24-hour interval and blocks a new one; one
    // stored 25 hours ago, or with a zero or future checkedAt, lets it through.
    if (cached.checkedAt > 0 && sinceLastCheck >= 0 && sinceLastCheck < checkIntervalMs)
        return false;

    const std::lock_guard<std::mutex> held (backoff->lock);
    // stateLock is still held here, and monotonicNow takes it again, which the recursive mutex
    // allows.
    return backoff->retryAt <= 0 || monotonicNow() >= backoff->retryAt;
}

void Checker::shareBackoff (std::shared_ptr<Backoff> shared)
{
    const Lock sl (stateLock);

    // A null pointer leaves the checker's own back-off in place.
    if (shared != nullptr)
        backoff = std::move (shared);
}

void Checker::maybeStart()
{
    if (! isDue())
        return;

    std::unique_ptr<Worker> previous;
    {
        const Lock sl (stateLock);
        previous = std::move (worker);
    }
    // The previous worker is joined outside the lock. It has already finished, since isDue
    // required inFlight to be false.
    previous.reset();

    inFlight = true;
    auto next = std::make_unique<Worker> (threadName, [this]
    {
        noteResult (run());
        inFlight = false;
    });

    auto& starting = *next;
    {
        const Lock sl (stateLock);
        worker = std::move (next);
    }

    starting.start();

    // If the thread never started, the task will not clear inFlight, so it is cleared here;
    // otherwise every later isDue would refuse.
    if (! starting.hasStarted())
        inFlight = false;
}

void Checker::publish (juce::WebInputStream* stream)
{
    const Lock sl (streamLock);
    openStreamPtr = stream;
}

void Checker::cancel()
{
    const Lock sl (streamLock);
    // closing is set under streamLock so run either copies it when it registers its flag or has
    // already registered the flag set below.
    closing = true;

    if (activeCancelled != nullptr)
        *activeCancelled = true;

    if (openStreamPtr != nullptr)
        openStreamPtr->cancel();
}

std::unique_ptr<juce::WebInputStream> Checker::openStream (const juce::URL& url, std::atomic<bool>& cancelled,
                                                           ExitListener& listener)
{
    auto stream = std::make_unique<juce::WebInputStream> (url, false);

    // JUCE would follow redirects to any scheme, so each hop is checked and followed here instead.
    stream->withExtraHeaders ("Accept: application/json")
           .withConnectionTimeout (connectTimeoutMs)
           .withNumRedirectsToFollow (0);

    {
        const Lock sl (streamLock);

        // The cancelled check and the publication share one lock with cancel, so cancel either
        // sees this stream or the request sees the flag.
        if (cancelled)
            return nullptr;

        openStreamPtr = stream.get();
    }

    if (! stream->connect (&listener) || cancelled)
    {
        // The stream is unpublished before the unique_ptr frees it, so cancel never reaches a
        // destroyed stream.
        publish (nullptr);
        return nullptr;
    }

    return stream;
}

std::optional<juce::String> Checker::fetchBody (const juce::URL& firstUrl, std::atomic<bool>& cancelled)
{
    auto url = firstUrl;

    // hop runs from 0 to maxRedirects, so at most three requests are made: the first and two
    // redirects.
    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        ExitListener listener (cancelled);
        auto stream = openStream (url, cancelled, listener);

        if (stream == nullptr)
            return std::nullopt;

        const auto status = stream->getStatusCode();

        if (isRedirectStatus (status))
        {
            const auto from = url.toString (true);
            const auto to = redirectTarget (from, stream->getResponseHeaders().getValue ("Location", {}).trim());
            // Each stream is unpublished before it goes out of scope at the end of this iteration.
            publish (nullptr);

            if (to.isEmpty() || ! isAllowedRedirect (from, to))
                return std::nullopt;

            url = juce::URL (to);
            continue;
        }

        juce::MemoryBlock body;
        bool tooLong = false;

        if (status == 200)
        {
            char piece[1024];

            while (! cancelled)
            {
                const auto got = stream->read (piece, (int) sizeof (piece));

                if (got <= 0)
                    break;

                body.append (piece, (size_t) got);

                // Reading stops as soon as the body exceeds maxBodyBytes; such a body is rejected,
                // not truncated.
                if (body.getSize() > (size_t) maxBodyBytes)
                {
                    tooLong = true;
                    break;
                }
            }
        }

        publish (nullptr);

        if (status != 200 || tooLong || cancelled)
            return std::nullopt;

        return juce::String::createStringFromData (body.getData(), (int) body.getSize());
    }

    // Reached only when the last allowed hop was a redirect too.
    return std::nullopt;
}

bool Checker::run()
{
    std::atomic<bool> cancelled { false };
    {
        const Lock sl (streamLock);
        // The flag is a local of this call. cancel and the deadline reach it only through
        // activeCancelled, which Unregister clears on every return path.
        activeCancelled = &cancelled;
        cancelled = closing.load();
    }

    struct Unregister
    {
        Checker& owner;
        ~Unregister() { const Lock sl (owner.streamLock); owner.activeCancelled = nullptr; }
    } unregister { *this };

    juce::String product, version, address;
    Service where;
    int deadline = defaultDeadlineMs;
    {
        // Configuration is copied under the lock so configure or setService may run during the
        // request without tearing these values.
        const Lock sl (stateLock);
        product = productKey;
        version = currentVersion;
        address = endpoint;
        where = site;
        deadline = deadlineMs;
    }

    if (product.isEmpty() || version.isEmpty() || ! isAllowedEndpoint (address))
        return false;

    const auto url = juce::URL (address).withParameter ("product", product)
                                        .withParameter ("platform", platform.name)
                                        .withParameter ("version", version);
    std::optional<juce::String> body;
    {
        // The Deadline's scope ends before the flag is read below. Its destructor joins its
        // thread, so the lambda never touches the local flag after run returns.
        const Deadline timeLimit (deadline, [this, &cancelled]
        {
            const Lock sl (streamLock);
            cancelled = true;

            if (openStreamPtr != nullptr)
                openStreamPtr->cancel();
        });

        body = fetchBody (url, cancelled);
    }

    if (cancelled || ! body.has_value())
        return false;

    const auto answer = parseAnswer (*body, platform, where.downloadHosts);

    if (! answer.has_value())
        return false;

    const auto checkedAt = juce::Time::currentTimeMillis();
    {
        const Lock sl (stateLock);
        // The in-memory answer is updated before the settings file, so listeners woken by the
        // change message read the new values from info().
        cached = { product, version, answer->latest, answer->page, answer->download, checkedAt };
    }

    // One step, so that another process sees the whole answer or none of it.
    juce::StringPairArray stored (false);
    stored.set (key ("latest"), answer->latest);
    stored.set (key ("page"), answer->page);
    stored.set (key ("download"), answer->download);
    stored.set (key ("checkedAt"), juce::String (checkedAt));
    settings.setValues (stored);

    sendChangeMessage();
    return true;
}

void Checker::noteResult (bool ok)
{
    const Lock sl (stateLock);
    const std::lock_guard<std::mutex> held (backoff->lock);
    auto& failures = backoff->failures;

    if (ok)
    {
        failures = 0;
        backoff->retryAt = 0;
        return;
    }

    // Worked values: 0 earlier failures wait 60 s plus up to 15 s of jitter; 3 wait 8 minutes plus
    // up to 2. From the ninth doubling on, the wait stays at the 6-hour ceiling plus up to 1.5
    // hours. The counter stops at 16.
    const int doublings = juce::jmin (failures, 9);
    failures = juce::jmin (failures, 15) + 1;

    const auto base = juce::jmin (kFirstRetryMs << doublings, kLongestRetryMs);
    const auto jitterBound = base / 4;
    // An injected random source is clamped into 0..jitterBound, so a source returning out-of-range
    // values cannot shorten or stretch the wait beyond the bound.
    const auto jitter = randomSource ? juce::jlimit ((juce::int64) 0, jitterBound, randomSource (jitterBound))
                                     : (juce::int64) random.nextInt ((int) jitterBound + 1);

    backoff->retryAt = monotonicNow() + base + jitter;
}

Info Checker::info() const
{
    const Lock sl (stateLock);
    return cached;
}

juce::String Checker::dismissedVersion() const
{
    return readText ("dismissed", {});
}

void Checker::dismiss()
{
    const auto latest = info().latestVersion;

    // With no answer yet, nothing is written, so an earlier dismissal stays.
    if (latest.isNotEmpty())
        writeText ("dismissed", latest);
}

bool Checker::isNewer (const juce::String& a, const juce::String& b)
{
    return isNewerVersion (a, b);
}
} // namespace kalder::updates

/*
 * Calls onExpiry on its own thread once the wait runs out, unless the destructor sets stopped
 * first and wakes the thread. The destructor joins, so an expiry already running finishes before
 * the object is gone.
 */
#include "Deadline.h"

#include <chrono>

namespace kalder::updates
{
Deadline::Deadline (int milliseconds, std::function<void()> onExpiry)
{
    thread = std::thread ([this, milliseconds, onExpiry = std::move (onExpiry)]
    {
        std::unique_lock<std::mutex> lock (mutex);

        // The predicate skips spurious wakeups and returns at once if the destructor already ran.
        if (wake.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return stopped; }))
            return;

        // Unlocking before the call keeps the destructor from blocking on the mutex.
        lock.unlock();
        onExpiry();
    });
}

Deadline::~Deadline()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopped = true;
    }

    wake.notify_all();
    thread.join();
}
} // namespace kalder::updates

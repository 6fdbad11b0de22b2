#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kalder::updates
{
/** Calls a function on a thread of its own unless it is destroyed within the given time.
    Destruction stops the wait and joins the thread; an expiry already running finishes first. */
class Deadline
{
public:
    Deadline (int milliseconds, std::function<void()> onExpiry);
    ~Deadline();

    Deadline (const Deadline&) = delete;
    Deadline& operator= (const Deadline&) = delete;

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    std::thread thread;
};
} // namespace kalder::updates

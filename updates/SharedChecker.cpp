#include "SharedChecker.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kalder::updates
{
namespace
{
// Checkers whose last editor closed while they were still working.
class RetiredCheckers
{
public:
    ~RetiredCheckers()
    {
        // Library unload: each destructor waits for its worker, whose request was cancelled long ago.
        std::vector<std::unique_ptr<Checker>> remaining;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            remaining.swap (retired);
        }
    }

    void retire (std::unique_ptr<Checker> checker)
    {
        checker->cancel();
        {
            const std::lock_guard<std::mutex> lock (mutex);
            retired.push_back (std::move (checker));
        }
        destroyFinished();
    }

    void destroyFinished()
    {
        std::vector<std::unique_ptr<Checker>> finished;
        {
            const std::lock_guard<std::mutex> lock (mutex);

            for (auto& checker : retired)
                if (! checker->isInFlight())
                    finished.push_back (std::move (checker));

            retired.erase (std::remove (retired.begin(), retired.end(), nullptr), retired.end());
        }
        // Out of the lock: each waits the last moments of a worker that has done its work.
    }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<Checker>> retired;
};

RetiredCheckers& retiredCheckers()
{
    static RetiredCheckers keeper;
    return keeper;
}

// Outlives every checker of the process: a checker made for the next editor waits as long as the last
// one's failures asked, also when that one is retired and gone.
std::shared_ptr<Checker::Backoff> processBackoff()
{
    static const auto backoff = std::make_shared<Checker::Backoff>();
    return backoff;
}
} // namespace

SharedChecker::SharedChecker() : checker (std::make_unique<Checker>())
{
    checker->shareBackoff (processBackoff());

    // First use after the checker's settings handle exists, so the keeper is destroyed before the shared
    // settings file at unload and its checkers can still let go of it.
    retiredCheckers().destroyFinished();
}

SharedChecker::~SharedChecker()
{
    retiredCheckers().retire (std::move (checker));
}
} // namespace kalder::updates

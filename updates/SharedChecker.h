#pragma once

#include "Checker.h"

#include <memory>

namespace kalder::updates
{
/** The process's update checker as its editors share it: hold it through
    juce::SharedResourcePointer<SharedChecker>. Closing an editor never waits for the network: when the last
    holder lets go, a running request is cancelled and its checker retires to a keeper of the process, which
    destroys it once its worker has ended (it looks whenever a checker is made or retired). The keeper is a
    static: when the library unloads, its destructor waits for whatever still runs, so no worker outlives the
    code it runs. */
class SharedChecker
{
public:
    SharedChecker();
    ~SharedChecker();

    Checker& get() noexcept { return *checker; }

private:
    std::unique_ptr<Checker> checker;

    JUCE_DECLARE_NON_COPYABLE (SharedChecker)
};
} // namespace kalder::updates

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace nimb
{

// Which preset the editor's preset box should show after a reload: a host
// program (0 to 43) or the name of a user preset. Hosts and the message
// thread both write it, so every read and write holds the spin lock; the
// critical sections only copy an integer and a reference-counted string.
class RecordedPreset
{
public:
    struct Shown
    {
        int program = -1;          // -1: no program
        juce::String userPreset;   // empty: no user preset
    };

    Shown get() const;
    void set (const Shown& shown);

    // Choosing a program forgets the user preset.
    void showProgram (int program) { set ({ program, {} }); }

    // Counts accepted session restores; the editor compares it with the count it
    // last saw to know it must show the recorded preset again. Read without a lock.
    int getRestoreCount() const noexcept { return restoreCount.load (std::memory_order_acquire); }
    void noteRestore() noexcept { restoreCount.fetch_add (1, std::memory_order_acq_rel); }

private:
    mutable juce::SpinLock lock;
    Shown shown;
    std::atomic<int> restoreCount { 0 };
};

} // namespace nimb

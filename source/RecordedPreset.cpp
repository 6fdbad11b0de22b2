#include "RecordedPreset.h"

namespace nimb
{

RecordedPreset::Shown RecordedPreset::get() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return shown;
}

void RecordedPreset::set (const Shown& newShown)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    shown = newShown;
}

} // namespace nimb

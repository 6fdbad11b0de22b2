/*
 * Records which preset each compare slot shows, together with the parameter values captured when
 * that preset was shown, and derives "modified" by comparing those values with the live ones.
 * Methods that need live values read them before taking the spin lock, so only copies and
 * comparisons run under it. The inactive slot has no live values to compare, so its state is
 * frozen into movedWhenLeft when it is left or copied.
 */
#include "RecordedPreset.h"

namespace nimb
{

RecordedPreset::RecordedPreset (juce::AudioProcessorValueTreeState& tree, std::function<bool()> mixLocked)
    : reader (tree), isMixLocked (std::move (mixLocked))
{
    // Both slots start from the settings at construction, unmodified.
    active.baseline = reader.read();
    inactive = active;
}

bool RecordedPreset::hasMoved (const Slot& slot, const PresetBaseline::Values& now) const
{
    // A slot without a known baseline counts as unmoved, and an empty mix-lock callback counts as
    // unlocked.
    return slot.baselineKnown && reader.hasMoved (slot.baseline, now, isMixLocked && isMixLocked());
}

RecordedPreset::Shown RecordedPreset::get() const
{
    const auto now = reader.read();
    const juce::SpinLock::ScopedLockType hold (lock);
    auto shown = active.shown;
    // A slot already marked modified stays marked even if the values move back.
    shown.modified = shown.modified || hasMoved (active, now);
    return shown;
}

RecordedPreset::Shown RecordedPreset::getInactive() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    auto shown = inactive.shown;
    shown.modified = shown.modified || inactive.movedWhenLeft;
    return shown;
}

void RecordedPreset::set (const Shown& newShown)
{
    const auto now = reader.read();
    const juce::SpinLock::ScopedLockType hold (lock);
    active.shown = newShown;
    active.baseline = now;
    active.baselineKnown = true;
}

void RecordedPreset::showUserPreset (const juce::String& name)
{
    const auto now = reader.read();
    const juce::SpinLock::ScopedLockType hold (lock);
    // Keeps the program beside the new name and clears modified.
    active.shown = { active.shown.program, name };
    active.baseline = now;
    active.baselineKnown = true;
}

bool RecordedPreset::renameUserPreset (const juce::String& from, const juce::String& to)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    bool renamed = false;
    for (auto* slot : { &active, &inactive })
        if (from.isNotEmpty() && slot->shown.userPreset == from)
        {
            slot->shown.userPreset = to;
            renamed = true;
        }
    return renamed;
}

bool RecordedPreset::forgetUserPreset (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    bool forgotten = false;
    for (auto* slot : { &active, &inactive })
        if (name.isNotEmpty() && slot->shown.userPreset == name)
        {
            slot->shown.userPreset.clear();
            slot->shown.modified = true;
            forgotten = true;
        }
    return forgotten;
}

void RecordedPreset::slotsSwitched (bool leftSlotModified)
{
    const auto now = reader.read();
    const juce::SpinLock::ScopedLockType hold (lock);
    std::swap (active, inactive);
    // The caller read this before the switch, since afterwards the live values belong to the newly
    // active slot.
    inactive.movedWhenLeft = leftSlotModified;

    if (! active.baselineKnown)
    {
        active.baseline = now;
        active.baselineKnown = true;
    }
    active.movedWhenLeft = false;
}

void RecordedPreset::slotsCopied()
{
    const auto now = reader.read();
    const juce::SpinLock::ScopedLockType hold (lock);
    const bool moved = hasMoved (active, now);
    inactive = active;
    inactive.movedWhenLeft = moved;
}

void RecordedPreset::restore (const Shown& activeShown, const Shown& inactiveShown)
{
    const auto now = reader.read();
    const juce::SpinLock::ScopedLockType hold (lock);
    // The inactive slot's baseline stays unknown until slotsSwitched makes it active and takes the
    // values live then.
    active = { activeShown, now, true, false };
    inactive = { inactiveShown, {}, false, false };
}

} // namespace nimb

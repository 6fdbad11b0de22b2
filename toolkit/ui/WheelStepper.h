#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa::ui
{
/** Turns wheel and trackpad deltas into whole steps. Trackpad deltas accumulate until they make
    a step; a pause or a change of direction throws the remainder away, so a slow swipe never
    carries a stale fraction into the next gesture. */
class WheelStepper
{
public:
    /** Whole steps for this event, positive up (or right), 0 when none. */
    int step (const juce::MouseWheelDetails& details, juce::Time time);

    /** The smooth-scroll delta not yet used for a step. */
    float remainder() const noexcept { return accumulated; }

    static constexpr float smoothDeltaPerStep = 0.06f;
    static constexpr float notchDeltaPerStep = 0.42f;
    static constexpr juce::int64 pauseThatResetsMs = 501;

private:
    float accumulated = 0.0f;
    juce::Time lastEventTime;
};
} // namespace plexa::ui

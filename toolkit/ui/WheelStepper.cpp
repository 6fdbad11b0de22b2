/*
 * Turns wheel events into whole steps, keeping the trackpad remainder between calls in
 * accumulated.
 */
#include "WheelStepper.h"

namespace plexa::ui
{
int WheelStepper::step (const juce::MouseWheelDetails& details, juce::Time time)
{
    // Sideways swipes count too; right is treated as down, as on a horizontal knob.
    const auto v = std::abs (details.deltaY) < std::abs (details.deltaX) ? -details.deltaX : details.deltaY;
    const auto d = details.isReversed ? -v : v;

    if (v == 0.0f)
        return 0;

    if ((time - lastEventTime).inMilliseconds() >= pauseThatResetsMs)
        accumulated = 0.0f;

    lastEventTime = time;

    if (details.isSmooth)
    {
        if (accumulated != 0.0f && (accumulated > 0.0f) != (d > 0.0f))
            accumulated = 0.0f;

        accumulated += d;
        // The cast truncates toward zero and keeps the sign: 0.15 gives 2 steps and leaves 0.03,
        // while -0.05 gives 0 and is kept.
        const auto steps = (int) (accumulated / smoothDeltaPerStep);
        accumulated -= (float) steps * smoothDeltaPerStep;
        return steps;
    }

    // A notch of any size counts as at least one step: 0.1 gives 1, and 0.84 gives 2.
    const auto notches = juce::jmax (1, (int) std::lround (std::abs (v) / notchDeltaPerStep));
    accumulated = 0.0f;
    return d > 0.0f ? notches : -notches;
}
} // namespace plexa::ui

/*
 * Grid stepping for FeelSpec: positions are measured in grid units, gridIndexAfterSteps picks the
 * target line, and stepProportion and stepOnGrid turn that line back into a proportion or a value
 * and clamp it.
 */
#include "FeelSpec.h"

#include <algorithm>
#include <cmath>

namespace plexa::ui
{
double gridIndexAfterSteps (double position, int steps)
{
    const auto nearest = std::round (position);

    if (std::abs (position - nearest) < 0.001)
        return nearest + steps;

    // Off the grid the step count is ignored: position 2.4 reaches 3 for any positive steps and 2
    // even for steps of -3.
    return steps > 0 ? std::ceil (position) : std::floor (position);
}

double stepProportion (double proportion, int direction, double stepSize)
{
    if (stepSize <= 0.0)
        return proportion;

    const auto index = gridIndexAfterSteps (proportion / stepSize, direction);
    return std::clamp (stepSize * index, 0.0, 1.0);
}

double stepOnGrid (double value, int steps, const FeelSpec& feel, bool fine, double a, double b)
{
    const auto lo = std::min (a, b);
    const auto hi = std::max (a, b);
    const auto s = fine ? feel.fineStep : feel.step;
    auto result = value;

    switch (feel.mode)
    {
        case FeelSpec::Mode::proportional:
            if (hi > lo && s > 0.0)
            {
                const auto index = gridIndexAfterSteps ((value - lo) / (hi - lo) / s, steps);
                // Example: range 0..10, step 0.05 and value 5 give position 10, index 11 for one
                // step up, and a result of 5.5.
                result = std::clamp (s * index, 0.0, 1.0) * (hi - lo) + lo;
            }
            break;

        case FeelSpec::Mode::linear:
            if (s > 0.0)
                result = s * gridIndexAfterSteps ((value - feel.origin) / s, steps) + feel.origin;
            break;

        case FeelSpec::Mode::ratio:
            if (s > 1.0)
            {
                const auto reference = feel.origin > 0.0 ? feel.origin : 1.0;
                // Ratios at or below zero have no logarithm; they count as the smallest ratio instead.
                const auto position = std::log (std::max (value, 0.000001) / reference) / std::log (s);
                // Example: step 2 with origin 0 (reference 1) and value 3 give position log2 3 ≈
                // 1.58, so one step up reaches 2^2 = 4.
                result = reference * std::pow (s, gridIndexAfterSteps (position, steps));
            }
            break;
    }

    // Linear and ratio results are bounded only here, and a degenerate grid gets just this clamp.
    return std::clamp (result, lo, hi);
}
} // namespace plexa::ui

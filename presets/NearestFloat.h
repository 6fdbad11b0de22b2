#pragma once

#include <cmath>
#include <optional>

namespace kalder::presets
{

// The float nearest `from` that `accepts`: `from` itself, then one
// representable step up (toward 1) and one down (toward 0), alternately, at
// most `steps` each way. A parameter's conversions between its normalised and
// plain forms round, so the value that reads back as wanted is often a step
// or two away from the obvious one.
template <typename Accepts>
std::optional<float> nearestFloatWhere (float from, int steps, Accepts&& accepts)
{
    if (accepts (from))
        return from;

    float up = from, down = from;
    for (int step = 0; step < steps; ++step)
    {
        up = std::nextafter (up, 1.0f);
        if (accepts (up))
            return up;
        down = std::nextafter (down, 0.0f);
        if (accepts (down))
            return down;
    }
    return std::nullopt;
}

} // namespace kalder::presets

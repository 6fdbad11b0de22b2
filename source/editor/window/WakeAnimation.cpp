/*
 * Steps the editor's opening through the pending, running and done states, and maps the elapsed
 * time to each stage's opacity and rise and to the background's opacity.
 */
#include "editor/window/WakeAnimation.h"

#include "glass/LightMix.h"

#include <algorithm>

namespace nimb::ui
{
void WakeAnimation::advance (float dtMs)
{
    // The first advance only starts the run and adds no time, so the interval before the first
    // frame is not counted.
    if (state == State::pending)
    {
        state = State::running;
        return;
    }

    if (state != State::running)
        return;

    elapsedMs += std::max (dtMs, 0.0f);

    if (elapsedMs >= totalMs)
        state = State::done;
}

WakeAnimation::Stage WakeAnimation::stage (int index) const
{
    if (state == State::done)
        return { 1.0f, 0.0f };

    if (state == State::pending)
        return { 0.0f, rise };

    // Stages start staggerMs apart, and any index past the last stage shares the last stage's
    // start; the 1 ms floor keeps the division defined.
    const auto start = (float) std::min (index, stages - 1) * staggerMs;
    const auto x = std::clamp ((elapsedMs - start) / std::max (stageMs, 1.0f), 0.0f, 1.0f);
    const auto y = plexa::glass::easeGlass (x);
    return { y, (1.0f - y) * rise };
}

float WakeAnimation::backgroundAlpha() const
{
    if (state == State::done)
        return 1.0f;

    if (state == State::pending)
        return 0.0f;

    // The background waits out the first 30% of the total time, then eases in over the rest.
    const auto lead = 0.3f * totalMs;
    return plexa::glass::easeGlass ((elapsedMs - lead) / std::max (1.0f, totalMs - lead));
}
} // namespace nimb::ui

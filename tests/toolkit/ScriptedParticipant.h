#pragma once

#include "ui/InteractionCoordinator.h"

#include <functional>

namespace plexa::testing
{
/** A control of the tests' window: counts how often another control's claim ended it, and runs
    `onEnd` each time, to act from inside an ending or to destroy what a host might. */
struct ScriptedParticipant : plexa::ui::InteractionParticipant
{
    std::function<void()> onEnd;
    int ended = 0;

    void endInteraction() override
    {
        ++ended;

        if (auto action = onEnd)
            action();
    }
};

/** The slider's or entry's owner and one other control, both in one coordinator. */
struct TwoControls
{
    plexa::ui::InteractionCoordinator coordinator;
    ScriptedParticipant owner, other;

    TwoControls()
    {
        owner.joinCoordinator (&coordinator);
        other.joinCoordinator (&coordinator);
    }
};
} // namespace plexa::testing

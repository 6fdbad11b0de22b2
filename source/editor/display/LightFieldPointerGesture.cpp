/*
 * Wraps one drag in a single host change gesture on one parameter. State sits behind a shared_ptr,
 * so a host callback that destroys the owner cannot free it mid-call. hostCallsInProgress marks
 * re-entrant calls. An end requested during a host call is only flagged, and carryOutEnd() runs it
 * after the call returns.
 */
#include "editor/display/LightFieldPointerGesture.h"

#include <cmath>

namespace nimb::ui
{
PointerGesture::PointerGesture() : state (std::make_shared<State>()) {}

PointerGesture::~PointerGesture()
{
    end();
}

void PointerGesture::carryOutEnd (State& s)
{
    // While a host call is running, the end stays pending; the caller retries once its counter
    // drops.
    if (s.hostCallsInProgress != 0 || ! s.endPending)
        return;

    s.endPending = false;

    if (! s.active)
        return;

    s.active = false;
    auto* parameter = s.parameter;
    // The state is cleared before endChangeGesture, so a re-entrant call already sees the gesture
    // closed.
    s.parameter = nullptr;

    if (parameter != nullptr)
    {
        ++s.hostCallsInProgress;
        parameter->endChangeGesture();
        --s.hostCallsInProgress;
    }
}

void PointerGesture::end()
{
    // The local copy keeps the state alive even if the destructor's owner is gone before
    // carryOutEnd returns.
    const auto keepAlive = state;
    keepAlive->endPending = true;
    carryOutEnd (*keepAlive);
}

void PointerGesture::setValue (juce::RangedAudioParameter& parameter, float value)
{
    if (! std::isfinite (value))
        return;

    // The host may destroy the owner from inside any of these calls; the state outlives it.
    const auto keepAlive = state;
    auto& s = *keepAlive;

    // Values arriving from inside a host callback are dropped, not nested.
    if (s.hostCallsInProgress != 0)
        return;

    if (s.active && s.parameter != &parameter)
    {
        s.endPending = true;
        carryOutEnd (s);
    }

    if (! s.active)
    {
        s.endPending = false;
        s.active = true;
        s.parameter = &parameter;
        ++s.hostCallsInProgress;
        parameter.beginChangeGesture();
        --s.hostCallsInProgress;
        // An end requested during beginChangeGesture runs here, and the check below then skips
        // sending the value.
        carryOutEnd (s);

        if (! s.active || s.parameter != &parameter)
            return;
    }

    ++s.hostCallsInProgress;
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    --s.hostCallsInProgress;
    carryOutEnd (s);
}
} // namespace nimb::ui

/*
 * Keeps one host automation gesture in state held by a shared_ptr, so each entry point holds its
 * own copy while it calls the host and still has the state if the owner is destroyed inside that
 * call. Every host call is counted. An end asked for while the count is above zero only sets a
 * flag, and carryOutEnd performs it after the outermost call returns. setValue opens the gesture
 * when needed, sends the normalised value, then performs any end requested in the meantime.
 */
#include "HostGesture.h"

#include <cmath>

namespace plexa::ui
{
struct HostGesture::State
{
    juce::RangedAudioParameter* parameter = nullptr; // the parameter of the open gesture
    int hostCallsInProgress = 0;
    bool active = false;
    bool endPending = false;

    template <typename Call>
    void callHost (Call&& call)
    {
        ++hostCallsInProgress;
        call();
        --hostCallsInProgress;
    }

    void carryOutEnd()
    {
        if (hostCallsInProgress != 0 || ! endPending)
            return;

        endPending = false;

        if (! active)
            return;

        // Marked closed before the host is called, so an end asked for from inside
        // endChangeGesture finds nothing open.
        active = false;
        auto* closing = parameter;
        parameter = nullptr;

        if (closing != nullptr)
            callHost ([closing] { closing->endChangeGesture(); });
    }

    void requestEnd()
    {
        endPending = true;
        carryOutEnd();
    }
};

HostGesture::HostGesture() : state (std::make_shared<State>()) {}

HostGesture::~HostGesture()
{
    end();
}

void HostGesture::end()
{
    const auto keepAlive = state;
    keepAlive->requestEnd();
}

bool HostGesture::isActive() const noexcept
{
    return state->active;
}

bool HostGesture::isInsideHostCall() const noexcept
{
    return state->hostCallsInProgress != 0;
}

void HostGesture::setValue (juce::RangedAudioParameter& parameter, float value)
{
    if (! std::isfinite (value))
        return;

    // The host may destroy the owner from inside any of these calls; the state outlives it.
    const auto keepAlive = state;
    auto& s = *keepAlive;

    if (s.hostCallsInProgress != 0)
        return;

    if (s.active && s.parameter != &parameter)
        s.requestEnd();

    if (! s.active)
    {
        s.endPending = false;
        s.active = true;
        s.parameter = &parameter;
        s.callHost ([&parameter] { parameter.beginChangeGesture(); });
        s.carryOutEnd();

        // An end requested during beginChangeGesture has already closed the gesture, so this value
        // is dropped.
        if (! s.active || s.parameter != &parameter)
            return;
    }

    const auto normalised = parameter.convertTo0to1 (value);
    s.callHost ([&parameter, normalised] { parameter.setValueNotifyingHost (normalised); });
    s.carryOutEnd();
}
} // namespace plexa::ui

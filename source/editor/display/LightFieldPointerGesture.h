#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace nimb::ui
{
/** The host gesture of one pointer drag: it opens with the first value change, carries every
    value of the drag, and closes exactly once. The state is shared so that an end requested from
    inside a host call (the host may call back, or the owner may be destroyed) is carried out once
    that call has returned. */
class PointerGesture
{
public:
    struct State
    {
        juce::RangedAudioParameter* parameter = nullptr; // the parameter of the open gesture
        int hostCallsInProgress = 0;
        bool active = false;
        bool endPending = false;
    };

    PointerGesture();
    ~PointerGesture();

    /** Sends `value` (real units) to the host inside the gesture, opening it first. A gesture open
        on another parameter is ended first; values that are not finite are ignored. */
    void setValue (juce::RangedAudioParameter& parameter, float value);

    /** Ends the gesture (at once, or when the host call in progress returns). */
    void end();

    bool isActive() const noexcept { return state->active; }

private:
    static void carryOutEnd (State& s);

    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (PointerGesture)
};
} // namespace nimb::ui

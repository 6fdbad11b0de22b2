#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace plexa::ui
{
/** One host automation gesture on one parameter: it opens with the first value, carries every
    value after it, and closes exactly once. Hosts may call back into the gesture or destroy its
    owner from inside begin, set or end; the state is shared, so an end asked for during such a
    call is carried out once the call has returned, and values asked for during it are dropped. */
class HostGesture
{
public:
    HostGesture();
    ~HostGesture();

    /** Sends `value` (real units) to the host inside the gesture, opening it first. A gesture open
        on another parameter is ended first; values that are not finite are ignored. */
    void setValue (juce::RangedAudioParameter& parameter, float value);

    /** Ends the gesture (at once, or when the host call in progress returns). */
    void end();

    bool isActive() const noexcept;
    bool isInsideHostCall() const noexcept;

private:
    struct State;
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (HostGesture)
};
} // namespace plexa::ui

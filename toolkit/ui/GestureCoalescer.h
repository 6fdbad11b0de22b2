#pragma once

#include "FeelSpec.h"
#include "HostGesture.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

namespace plexa::ui
{
/** Wraps a run of stepped value changes (wheel notches, arrow keys, pointer edits arriving as
    separate events) into one host automation gesture: one begin, the values, and one end once
    the run has been quiet for the idle limit. Every begin it sends is matched by exactly one end,
    also when the host calls back into it or its owner is destroyed mid-call. */
class GestureCoalescer
{
public:
    GestureCoalescer();
    ~GestureCoalescer();

    /** Rebinds to another parameter (or none), ending any open gesture first. */
    void bind (juce::RangedAudioParameter* parameter);

    /** One value change, in the parameter's real units, inside the coalesced gesture. */
    void stepTo (float value);

    /** Whole grid steps from the parameter's current value, then stepTo. */
    void stepBy (int steps, const FeelSpec& feel, bool fine);

    /** Ends the open gesture at once. */
    void endNow();

    /** Keeps an open gesture alive a little longer, as a wheel event without a whole step does. */
    void refresh();

    bool isGestureOpen() const noexcept;

    static constexpr int idleLimitMs = 400;
    static constexpr int tickMs = 60;

private:
    struct State;
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (GestureCoalescer)
};
} // namespace plexa::ui

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <vector>

namespace nimb
{

// Values put into parameters on purpose (a restored session, a compare slot
// switched to, a loaded preset), each with what it stands for, so that saving
// again writes that and not what the parameter made of it.
//
// A parameter cannot hold every value: a skewed range reads some values back
// a float step away, and a stepped one snaps to its grid. And hosts send every
// parameter the normalised value they read from it back after a restore (an
// LV2 host the plain value it was told, which is normalised again), which
// moves such a value by a step and, echo after echo, on until it reaches a
// value whose normalised form survives the trip. A pinned parameter keeps
// standing for its value for as long as it holds what it held when it was
// set, or anything those echoes make of that; any other change unpins it in
// effect, as it then reads its own value.
//
// Not thread-safe: its owner serialises pin and read.
class PinnedValues
{
public:
    explicit PinnedValues (std::size_t count) : pins (count) {}

    // The parameter at `index` was just set on behalf of `meant`.
    void pin (std::size_t index, const juce::RangedAudioParameter& parameter, float meant);

    // `meant` while the parameter still holds its pinned value or an echo of
    // it, else `unpinned`.
    float read (std::size_t index, const juce::RangedAudioParameter& parameter, float unpinned) const;

private:
    struct Pin
    {
        bool isSet = false;
        float meant = 0.0f;
        float held = 0.0f; // in the parameter's own units
    };

    std::vector<Pin> pins;
};

} // namespace nimb

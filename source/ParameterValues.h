#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace nimb
{

// A parameter's value in its own units, exactly as the parameter keeps it
// (its normalised form can lose a float step on the way back).
float plainValueOf (const juce::RangedAudioParameter& parameter);

// The normalised value that makes the parameter hold exactly `plain`: its own
// normalised form when that survives the trip, else the nearest float within
// eight steps that does. When none does (a value off the parameter's grid, or
// one its skewed range cannot hold), the parameter's own normalised form.
float normalisedHolding (const juce::RangedAudioParameter& parameter, float plain);

// What the parameter holds after a host sent back the normalised value it
// read from it while it held `plain`.
float echoedValue (const juce::RangedAudioParameter& parameter, float plain);

} // namespace nimb

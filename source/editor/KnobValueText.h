#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// How a knob's exact-value field writes a value and reads what a user types: units, kHz above
// 1000 Hz, seconds typed into a millisecond knob and the other way round, and an optional cap
// (a knob whose space uses only part of the parameter's range shows and accepts only that part).
namespace nimb::ui
{
struct KnobValueFormat
{
    juce::String unit;         // trimmed: "ms", "s", "Hz", "%", "dB" or empty
    double interval = 0.0;     // the parameter's step; 0 for continuous parameters
    double displayCap = 0.0;   // 0: no cap
    double rangeEnd = 0.0;     // the parameter's own end, for telling a capped value from an impossible one
};

/** The value as the field shows it: "20 ms", "2 s", "1.25 kHz", "-3.5 dB", never "-0". */
juce::String knobValueToText (double value, const KnobValueFormat& format);

/** The value typed into the field, in the parameter's units, or nothing when it cannot be used. */
std::optional<float> knobTextToValue (const juce::String& text, const KnobValueFormat& format);
} // namespace nimb::ui

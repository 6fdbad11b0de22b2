#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// How a knob's exact-value field writes a value and reads what a user types: units, kHz above
// 1000 Hz, seconds typed into a millisecond knob and the other way round, and an optional cap
// (a knob whose space uses only part of the parameter's range shows and accepts only that part).
// Every other place that shows a knob's setting (the display's large readouts, the band labels)
// writes it through the same functions, so one setting never reads two ways.
namespace nimb::ui
{
struct KnobValueFormat
{
    juce::String unit;         // trimmed: "ms", "s", "Hz", "%", "dB" or empty
    double interval = 0.0;     // the parameter's step; 0 for continuous parameters
    double displayCap = 0.0;   // 0: no cap
    double rangeEnd = 0.0;     // the parameter's own end, for telling a capped value from an impossible one
};

/** The format of a knob on `parameter` (may be null) with `unit` and `displayCap` (0: none). */
KnobValueFormat knobValueFormatFor (const juce::RangedAudioParameter* parameter, const juce::String& unit,
                                    double displayCap);

/** A shown value with its number and unit apart, for displays that set the two in different sizes. */
struct KnobValueParts
{
    juce::String number, unit;

    juce::String joined() const { return unit.isEmpty() ? number : number + " " + unit; }
};

/** The value as the field shows it: "20 ms", "2.00 s", "1.25 kHz", "-3.5 dB", never "-0".
    Continuous seconds keep a fixed precision (two decimals, one from 10 s), so a running
    decay time does not jump in width. */
KnobValueParts knobValueParts (double value, const KnobValueFormat& format);
juce::String knobValueToText (double value, const KnobValueFormat& format);

/** A decay band's ratio of the master decay as every band text shows it: "x1.25". */
juce::String bandRatioText (double ratio);

/** The value typed into the field, in the parameter's units, or nothing when it cannot be used. */
std::optional<float> knobTextToValue (const juce::String& text, const KnobValueFormat& format);
} // namespace nimb::ui

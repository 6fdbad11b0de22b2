/*
 * Turns a knob's value into display text, and typed text back into a value, using one
 * KnobValueFormat built from the parameter's step and end, a unit and an optional cap.
 * knobValueParts picks decimals from the step, switches Hz to kHz at 1000, and gives fine-step
 * seconds a fixed width. knobTextToValue converts kHz, k, s and ms input into the knob's unit. It
 * refuses results that are not finite, and values above the cap that the parameter could still
 * hold.
 */
#include "editor/controls/KnobValueText.h"
#include "ui/ParseNumber.h"

#include <cmath>
#include <limits>

namespace nimb::ui
{
namespace
{
// Steps of 1 or more show no decimals and steps from 0.099 show one. Finer steps, including 0 for
// a continuous parameter, show three: 0.5 gives 1 and 0.01 gives 3.
int decimalsFor (double interval)
{
    if (interval >= 1.0)
        return 0;

    return interval >= 0.099 ? 1 : 3;
}

// Fixed decimals without trailing zeros or a dangling point, and no "-0" for values that round away.
juce::String trimmedDecimal (double value, int decimals)
{
    // With 2 decimals this is 0.005, so -0.004 becomes 0 before it can print as -0.00.
    const auto halfLastPlace = 0.5 * std::pow (10.0, -decimals);

    if (std::abs (value) < halfLastPlace)
        value = 0.0;

    auto text = juce::String (value, decimals, false);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text == "-0" ? juce::String ("0") : text;
}

// Two decimals below 10 s, one from there on, decided on the rounded value so 9.996 reads 10.0.
juce::String secondsNumber (double seconds)
{
    const auto decimals = std::abs (std::round (seconds * 100.0) / 100.0) < 10.0 ? 2 : 1;
    const auto halfLastPlace = 0.5 * std::pow (10.0, -decimals);
    return juce::String (std::abs (seconds) < halfLastPlace ? 0.0 : seconds, decimals, false);
}

// An empty parse stays empty, and a product that is not finite or is beyond float's range gives
// nothing instead of an infinite float.
std::optional<float> scaled (std::optional<float> parsed, double factor)
{
    if (! parsed.has_value())
        return std::nullopt;

    const auto value = (double) *parsed * factor;

    if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return std::nullopt;

    return (float) value;
}

std::optional<float> parseInUnit (const juce::String& text, const juce::String& unit)
{
    using plexa::ui::parseNumberWithSuffix;

    if (unit == "Hz")
    {
        // kHz is tested before a bare k, and both before Hz, so "1.5 kHz" becomes 1500.
        if (text.endsWithIgnoreCase ("khz"))
            return scaled (parseNumberWithSuffix (text, "kHz"), 1000.0);

        if (text.endsWithIgnoreCase ("k"))
            return scaled (parseNumberWithSuffix (text, "k"), 1000.0);

        return parseNumberWithSuffix (text, "Hz");
    }

    // The ms test keeps "20 ms", which also ends in s, from being read as seconds; "0.5 s" on a ms
    // knob gives 500.
    if (unit == "ms" && text.endsWithIgnoreCase ("s") && ! text.endsWithIgnoreCase ("ms"))
        return scaled (parseNumberWithSuffix (text, "s"), 1000.0);

    if (unit == "s" && text.endsWithIgnoreCase ("ms"))
        return scaled (parseNumberWithSuffix (text, "ms"), 0.001);

    return parseNumberWithSuffix (text, unit);
}
} // namespace

KnobValueFormat knobValueFormatFor (const juce::RangedAudioParameter* parameter, const juce::String& unit,
                                    double displayCap)
{
    KnobValueFormat format;
    format.unit = unit.trim();
    format.displayCap = displayCap;

    if (parameter != nullptr)
    {
        const auto& range = parameter->getNormalisableRange();
        format.interval = range.interval;
        format.rangeEnd = range.end;
    }

    return format;
}

KnobValueParts knobValueParts (double value, const KnobValueFormat& format)
{
    if (format.displayCap > 0.0 && value > format.displayCap)
        value = format.displayCap;

    if (format.unit == "Hz")
    {
        if (value >= 1000.0)
            return { trimmedDecimal (value / 1000.0, 3), "kHz" };

        return { trimmedDecimal (value, 2), "Hz" };
    }

    const auto decimals = decimalsFor (format.interval);

    // Only a seconds knob with a step finer than 0.099, or none, takes the fixed-width seconds
    // form.
    if (format.unit == "s" && decimals > 1)
        return { secondsNumber (value), format.unit };

    return { trimmedDecimal (value, decimals), format.unit };
}

juce::String knobValueToText (double value, const KnobValueFormat& format)
{
    return knobValueParts (value, format).joined();
}

juce::String bandRatioText (double ratio)
{
    return "x" + juce::String (ratio, 2, false);
}

std::optional<float> knobTextToValue (const juce::String& text, const KnobValueFormat& format)
{
    const auto value = parseInUnit (text.trim(), format.unit);

    if (! value.has_value() || ! std::isfinite (*value))
        return std::nullopt;

    // Above the cap but inside the parameter's range: possible elsewhere, not here.
    if (format.displayCap > 0.0 && *value > format.displayCap && *value <= format.rangeEnd)
        return std::nullopt;

    return value;
}
} // namespace nimb::ui

#include "ParseNumber.h"

#include <cmath>
#include <limits>

namespace plexa::ui
{
namespace
{
    juce::String withoutSuffix (const juce::String& text, const juce::String& suffix)
    {
        if (suffix.isNotEmpty() && text.endsWithIgnoreCase (suffix))
            return text.dropLastCharacters (suffix.length()).trimEnd();

        return text;
    }

    // A conversion whose mantissa has a non-zero digit but whose result is zero or subnormal has
    // lost the number to underflow, which counts as a range error just like an overflow does.
    bool underflowed (const juce::String& number, double result)
    {
        if (result != 0.0)
            return std::abs (result) < std::numeric_limits<double>::min();

        const auto mantissa = number.upToFirstOccurrenceOf ("e", false, true);
        return mantissa.containsAnyOf ("123456789");
    }
}

std::optional<float> parseNumberWithSuffix (const juce::String& text, const juce::String& suffix)
{
    const auto number = withoutSuffix (text.trim(), suffix);

    if (number.isEmpty())
        return std::nullopt;

    // JUCE's reader converts in the C locale, unlike strtod, which follows the host's locale.
    auto cursor = number.getCharPointer();
    const auto value = juce::CharacterFunctions::readDoubleValue (cursor);

    if (! cursor.isEmpty() || ! std::isfinite (value) || underflowed (number, value)
        || std::abs (value) > (double) std::numeric_limits<float>::max())
        return std::nullopt;

    return (float) value;
}
} // namespace plexa::ui

#pragma once

#include <juce_core/juce_core.h>
#include <optional>

namespace plexa::ui
{
/** Reads a typed number, optionally followed by `suffix` (any case, e.g. "ms"), surrounding spaces
    allowed. The number is read the same way whatever the user's locale: '.' is the decimal point
    and nothing else is, so "2.5" means two and a half on every machine. The whole text must be
    used; a result that is not a finite value within the range of a float gives nothing. */
std::optional<float> parseNumberWithSuffix (const juce::String& text, const juce::String& suffix);
} // namespace plexa::ui

#pragma once

#include <juce_core/juce_core.h>

namespace kalder::updates
{
/** True for one to four dot-separated groups of one to six digits, such as "1.1.13". */
bool looksLikeVersion (const juce::String& text);

/** True when version a is newer than version b. Components are compared position by position, a missing one
    counting as "0": digit-only components by value (of any length), anything else as text. */
bool isNewerVersion (const juce::String& a, const juce::String& b);
} // namespace kalder::updates

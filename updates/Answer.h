#pragma once

#include "Platform.h"
#include <optional>

namespace kalder::updates
{
/** The usable part of one answer of the update service. */
struct Answer
{
    juce::String latest;
    juce::String page;
    juce::String download; // empty unless it was an accepted download link
};

/** Reads the service's JSON answer. No answer when the text is empty, nested deeper than 32 levels, holds a
    number JUCE's parser cannot read safely, is not a JSON object, or its version is missing or does not look
    like a version. The version is the first
    non-empty of "latest", the platform's own member and "version"; the download link is the platform's
    member of the "download" object, kept only when it is an accepted link on one of the given hosts. */
std::optional<Answer> parseAnswer (const juce::String& body, const Platform& platform,
                                   const juce::StringArray& downloadHosts);

/** True when brackets and braces outside JSON strings nest deeper than maxDepth. */
bool nestsDeeperThan (const juce::String& json, int maxDepth);

/** True when a number outside JSON strings has more whole digits or exponent digits than JUCE's parser can
    add up without overflowing, or a minus sign has no digit after it. */
bool hasUnreadableNumber (const juce::String& json);
} // namespace kalder::updates

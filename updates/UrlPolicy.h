#pragma once

#include <juce_core/juce_core.h>

namespace kalder::updates
{
/** The pieces of an absolute http(s) URL that the policies below look at. */
struct UrlParts
{
    juce::String scheme;   // lower case
    juce::String userInfo; // text before "@" in the authority, if any
    juce::String host;     // lower case, IPv6 literals keep their brackets
    juce::String port;
    bool valid = false;
};

UrlParts splitUrl (const juce::String& url);

/** True for host names that can only reach this machine. */
bool isLoopbackHost (const juce::String& host);

/** A download link we are willing to hand to the browser: https on one of the given hosts (or their
    subdomains), at most 2048 characters of printable ASCII, without user information, quotes, backslashes,
    backticks, dollar signs or angle brackets. */
bool isAcceptedDownloadUrl (const juce::String& url, const juce::StringArray& hosts);

/** The link itself when accepted, otherwise the given fallback page. */
juce::String downloadUrlOr (const juce::String& url, const juce::StringArray& hosts, const juce::String& fallback);

/** An update service address: https, or plain http to this machine only. */
bool isAllowedEndpoint (const juce::String& url);

/** A redirect stays on an allowed endpoint and never leaves https for plain http. */
bool isAllowedRedirect (const juce::String& from, const juce::String& to);
} // namespace kalder::updates

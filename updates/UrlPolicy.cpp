/*
 * Decides which URLs the update code may contact or hand to a browser. splitUrl breaks an absolute
 * URL into scheme, user information, host and port. The public checks pair that with a length cap
 * and a character filter on the raw text. isAcceptedDownloadUrl also demands https and a host from
 * the given list, isAllowedEndpoint allows plain http only to loopback hosts, and
 * isAllowedRedirect applies the endpoint rule to the target and refuses a step from https down to
 * http.
 */
#include "UrlPolicy.h"

namespace kalder::updates
{
namespace
{
    constexpr int kMaxUrlLength = 2048;

    // Characters a shell, a quoted command line or an HTML attribute would give a meaning of their own.
    bool isPlainUrlCharacter (juce::juce_wchar c)
    {
        // Space, control characters and every non-ASCII character fail before the punctuation list
        // is consulted.
        if (c <= 0x20 || c >= 0x7f)
            return false;

        return juce::String ("\"'`\\$<>").indexOfChar (c) < 0;
    }

    bool hasOnlyPlainCharacters (const juce::String& url)
    {
        for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isPlainUrlCharacter (*p))
                return false;

        return true;
    }

    bool isOnHost (const juce::String& host, const juce::StringArray& hosts)
    {
        // Plain DNS names only: a browser would decode escapes or IDN forms into some other host.
        if (! host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789.-"))
            return false;

        for (auto allowed : hosts)
        {
            // A blank entry is skipped, since its suffix test would be a bare dot.
            allowed = allowed.trim().toLowerCase();

            // The leading dot in the suffix test lets "dl.example.com" match "example.com" while
            // "badexample.com" does not.
            if (allowed.isNotEmpty() && (host == allowed || host.endsWith ("." + allowed)))
                return true;
        }

        return false;
    }
}

UrlParts splitUrl (const juce::String& url)
{
    UrlParts parts;
    // Without "://", or with it at position 0, the parts stay invalid with an empty scheme.
    const auto schemeEnd = url.indexOf ("://");

    if (schemeEnd <= 0)
        return parts;

    parts.scheme = url.substring (0, schemeEnd).toLowerCase();

    const auto rest = url.substring (schemeEnd + 3);
    auto authorityEnd = rest.indexOfAnyOf ("/?#");
    auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    // The split is at the last "@", so "a@b@host" gives user info "a@b" and host "host".
    if (authority.containsChar ('@'))
    {
        parts.userInfo = authority.upToLastOccurrenceOf ("@", false, false);
        authority = authority.fromLastOccurrenceOf ("@", false, false);
    }

    // For "[::1]:8080", indexOf("]:") is 4, so the port starts at 5, giving host "[::1]" and port
    // "8080". A bracketed host without a port gives -1 + 1 = 0, so the whole authority becomes the
    // host. For "a.com:443" the last colon at 5 splits off port "443".
    const auto portStart = authority.startsWithChar ('[') ? authority.indexOf ("]:") + 1
                                                          : authority.lastIndexOfChar (':');
    parts.host = (portStart > 0 ? authority.substring (0, portStart) : authority).toLowerCase();
    parts.port = portStart > 0 ? authority.substring (portStart + 1) : juce::String();

    // An empty port is fine; otherwise it must be digits only and at most five of them.
    parts.valid = parts.host.isNotEmpty()
               && (parts.port.isEmpty() || (parts.port.containsOnly ("0123456789") && parts.port.length() <= 5));
    return parts;
}

bool isLoopbackHost (const juce::String& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;

    juce::StringArray octets;
    octets.addTokens (host, ".", {});

    if (octets.size() != 4 || octets[0] != "127")
        return false;

    for (const auto& octet : octets)
        if (octet.isEmpty() || octet.length() > 3 || ! octet.containsOnly ("0123456789") || octet.getIntValue() > 255)
            return false;

    return true;
}

bool isAcceptedDownloadUrl (const juce::String& url, const juce::StringArray& hosts)
{
    if (url.isEmpty() || url.length() > kMaxUrlLength || ! hasOnlyPlainCharacters (url))
        return false;

    const auto parts = splitUrl (url);
    return parts.valid && parts.scheme == "https" && parts.userInfo.isEmpty() && isOnHost (parts.host, hosts);
}

juce::String downloadUrlOr (const juce::String& url, const juce::StringArray& hosts, const juce::String& fallback)
{
    return isAcceptedDownloadUrl (url, hosts) ? url : fallback;
}

bool isAllowedEndpoint (const juce::String& url)
{
    if (url.length() > kMaxUrlLength || ! hasOnlyPlainCharacters (url))
        return false;

    const auto parts = splitUrl (url);

    if (! parts.valid || parts.userInfo.isNotEmpty())
        return false;

    // Plain http passes only to a loopback host; any other scheme fails.
    return parts.scheme == "https" || (parts.scheme == "http" && isLoopbackHost (parts.host));
}

bool isAllowedRedirect (const juce::String& from, const juce::String& to)
{
    // A move from https to http is refused even when the target is a loopback endpoint.
    return isAllowedEndpoint (to)
        && ! (splitUrl (from).scheme == "https" && splitUrl (to).scheme == "http");
}
} // namespace kalder::updates

/*
 * Checks the update URL rules case by case: which download links are accepted for a list of
 * allowed hosts, and which update endpoints and redirects are allowed. Each table pairs a URL with
 * its expected answer and streams the URL into any failure message, so a failing case names
 * itself.
 */
#include "updates/UrlPolicy.h"

#include <gtest/gtest.h>

using namespace kalder::updates;

TEST (DownloadLinks, OnlyPlainHttpsLinksOnTheMakersHostsAreAccepted)
{
    // Subdomains of a listed host count too: dl.kalder.audio passes below with only kalder.audio
    // listed. The host's letter case and an explicit port 443 do not matter.
    const juce::StringArray hosts { "kalder.audio" };
    const juce::String longPath = "https://kalder.audio/" + juce::String::repeatedString ("a", 2048 - 21);

    struct Case { juce::String url; bool accepted; };

    const Case cases[] = {
        { "https://kalder.audio/downloads/nimb-1.2.0.pkg", true },
        { "https://dl.kalder.audio/nimb?v=1.2.0#mac", true },
        { "https://KALDER.audio:443/x", true },
        { longPath, true },
        { longPath + "a", false },                                 // over 2048 characters
        { "http://kalder.audio/x", false },                        // not https
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://kalder.audio.evil.example/x", false },          // only looks like the maker's host
        { "https://evilkalder.audio/x", false },
        { "https://evil.example/kalder.audio", false },
        { "https://kalder.audio@evil.example/x", false },          // user information
        { "https://user:pw@kalder.audio/x", false },
        { "https://kalder.audio/x\"; rm -rf ~; \"", false },        // quotes and spaces
        { "https://kalder.audio/x'y", false },
        { "https://kalder.audio/a b", false },
        { "https://kalder.audio/$(id)", false },                   // dollar sign
        { "https://kalder.audio/`id`", false },                    // backticks
        { "https://kalder.audio\\@evil.example/", false },         // backslash
        { "https://kalder.audio/<script>", false },                // angle brackets
        { "https://kalder.audio/x\ny", false },                    // control characters
        { "https://kalder.audio/x\ty", false },
        { juce::String::fromUTF8 ("https://kalder.audio/\xe2\x80\xae" "gpj.exe"), false }, // not plain ASCII
        { "https://kalder.audio%2eevil.example/", false },
        { "https://kalder.audio:80x/", false },
        { "https:///kalder.audio", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isAcceptedDownloadUrl (c.url, hosts), c.accepted) << c.url;

    // A rejected link gives way to the fallback; this one is rejected in the table above.
    EXPECT_EQ (downloadUrlOr ("https://kalder.audio/$(id)", hosts, "https://kalder.audio/downloads"),
               "https://kalder.audio/downloads");
}

TEST (ServiceEndpoints, HttpsEverywhereAndPlainHttpOnlyToThisMachine)
{
    struct Case { const char* url; bool allowed; };

    const Case cases[] = {
        { "https://kalder.audio/api/updates", true },
        { "https://updates.example.org:8443/api/updates", true },
        { "http://127.0.0.1:8080/api/updates", true },
        { "http://127.0.0.53/api/updates", true },
        { "http://localhost/api/updates", true },
        { "http://[::1]:9000/api/updates", true },
        { "http://kalder.audio/api/updates", false },
        { "http://127.0.0.1.evil.example/api/updates", false },
        { "http://128.0.0.1/api/updates", false },
        { "http://localhost@evil.example/api/updates", false },
        { "ftp://kalder.audio/api/updates", false },
        { "kalder.audio/api/updates", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isAllowedEndpoint (c.url), c.allowed) << c.url;

    // A redirect from https to another https host is allowed, but one that drops to plain http is
    // rejected, even when it points at this machine; a loopback endpoint may not redirect to
    // another host.
    EXPECT_TRUE (isAllowedRedirect ("https://kalder.audio/api/updates", "https://cdn.kalder.audio/api/updates"));
    EXPECT_FALSE (isAllowedRedirect ("https://kalder.audio/api/updates", "http://kalder.audio/api/updates"));
    EXPECT_FALSE (isAllowedRedirect ("https://kalder.audio/api/updates", "http://127.0.0.1/api/updates"));
    EXPECT_FALSE (isAllowedRedirect ("http://127.0.0.1/api/updates", "http://example.com/api/updates"));
}

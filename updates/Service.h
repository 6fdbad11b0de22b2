#pragma once

#include <juce_core/juce_core.h>

namespace kalder::updates
{
/** Where the maker's web service lives. Only the two paths are fixed; the hosts are settings of the build. */
struct Service
{
    static constexpr const char* updatesPath = "/api/updates";
    static constexpr const char* downloadsPath = "/downloads";

    /** The maker's web site; its downloads page is the fallback of every download link. */
    juce::String site { "https://kalder.audio" };

    /** Hosts a download link may point at; their subdomains count too. */
    juce::StringArray downloadHosts { "kalder.audio" };

    juce::String endpoint() const       { return site + updatesPath; }
    juce::String downloadsPage() const  { return site + downloadsPath; }
};
} // namespace kalder::updates

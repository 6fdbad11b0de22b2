/*
 * Builds the text and download link of the update notice from one snapshot of the checker's cached
 * answer, its dismissed version and its service. Every text is empty unless a newer, undismissed
 * version is known.
 */
#include "UpdateNotice.h"
#include "Browser.h"
#include "Checker.h"
#include "UrlPolicy.h"
#include "Version.h"

namespace kalder::updates
{
UpdateNotice::UpdateNotice (const Info& cachedInfo, const juce::String& dismissedVersion, const Service& where)
    : info (cachedInfo), dismissed (dismissedVersion), service (where)
{
}

// All three values are copied, so the notice does not change when the checker stores a new answer.
UpdateNotice UpdateNotice::of (const Checker& checker)
{
    return { checker.info(), checker.dismissedVersion(), checker.service() };
}

bool UpdateNotice::isAvailable() const
{
    // Example: latest 1.3 with current 1.2 shows a notice, unless 1.3 was dismissed; an empty
    // value on either side shows none.
    return info.latestVersion.isNotEmpty()
        && info.currentVersion.isNotEmpty()
        && isNewerVersion (info.latestVersion, info.currentVersion)
        && info.latestVersion != dismissed;
}

juce::String UpdateNotice::title() const
{
    return isAvailable() ? "UPDATE " + info.latestVersion : juce::String();
}

juce::String UpdateNotice::detail() const
{
    return isAvailable() ? "Version " + info.latestVersion + " is available. You have " + info.currentVersion
                         : juce::String();
}

juce::String UpdateNotice::actionText() const
{
    return isAvailable() ? "Download " + info.latestVersion : juce::String();
}

juce::String UpdateNotice::downloadUrl() const
{
    // The cached link is used when downloadUrlOr accepts it against the allowed hosts; otherwise
    // the service's downloads page is used.
    return downloadUrlOr (info.downloadUrl, service.downloadHosts, service.downloadsPage());
}

bool UpdateNotice::openDownload() const
{
    return openInBrowser (downloadUrl());
}
} // namespace kalder::updates

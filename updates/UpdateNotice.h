#pragma once

#include "Info.h"
#include "Service.h"

namespace kalder::updates
{
class Checker;

/** What the editor's update notice shows for one cached answer: whether there is an update to offer, the
    notice's three texts and the page its download action opens. The editor draws it. */
class UpdateNotice
{
public:
    UpdateNotice (const Info& info, const juce::String& dismissedVersion, const Service& service);

    /** The notice for the checker's cached answer; read on the message thread after a change message. */
    static UpdateNotice of (const Checker& checker);

    /** Latest and current are known, latest is newer and the user has not dismissed it. */
    bool isAvailable() const;

    juce::String title() const;      // "UPDATE 1.2.0"
    juce::String detail() const;     // "Version 1.2.0 is available. You have 1.1.13"
    juce::String actionText() const; // "Download 1.2.0"

    /** The cached download link when it passes the link check, else the site's downloads page. The link is
        checked again here because the settings file it came from is shared and can be edited. */
    juce::String downloadUrl() const;

    /** Opens downloadUrl() in the browser without a shell. */
    bool openDownload() const;

private:
    Info info;
    juce::String dismissed;
    Service service;
};
} // namespace kalder::updates

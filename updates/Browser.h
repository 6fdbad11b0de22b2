#pragma once

#include <juce_core/juce_core.h>

namespace kalder::updates
{
/** Hands a web address or a folder path to the desktop's opener (the browser, the file browser) without
    passing it through a shell or a command line: it reaches the opener as one argument of its own. Returns
    false when no opener could be started. */
bool openWithDesktop (const juce::String& target);

/** Opens a web address in the user's browser; see openWithDesktop. */
bool openInBrowser (const juce::String& url);
} // namespace kalder::updates

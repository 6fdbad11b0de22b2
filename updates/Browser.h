#pragma once

#include <juce_core/juce_core.h>

namespace kalder::updates
{
/** Opens a web address in the user's browser without passing it through a shell or a command line: the
    address reaches the opener as one argument of its own. Returns false when no opener could be started. */
bool openInBrowser (const juce::String& url);
} // namespace kalder::updates

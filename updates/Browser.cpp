#include "Browser.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#else
 #include "DetachedLaunch.h"
#endif

namespace kalder::updates
{
bool openWithDesktop (const juce::String& target)
{
   #if JUCE_WINDOWS
    const auto result = (INT_PTR) ShellExecuteW (nullptr, L"open", target.toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL);
    return result > 32;
   #else
    #if JUCE_MAC
     const char* opener = "open";
    #else
     const char* opener = "xdg-open";
    #endif

    // The opener may run as long as the browser it starts: it is launched detached, so that nothing of
    // ours waits for it (a host may unload the plug-in meanwhile) and it never lingers as a zombie.
    return launchDetached (opener, target.toStdString());
   #endif
}

bool openInBrowser (const juce::String& url)
{
    return openWithDesktop (url);
}
} // namespace kalder::updates

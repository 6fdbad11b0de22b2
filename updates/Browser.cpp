#include "Browser.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#else
 #include <spawn.h>
 #include <sys/wait.h>
 #include <thread>
extern char** environ;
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

    juce::String argument (target);
    char* argv[] = { const_cast<char*> (opener), const_cast<char*> (argument.toRawUTF8()), nullptr };

    pid_t child = 0;

    if (posix_spawnp (&child, opener, nullptr, nullptr, argv, environ) != 0)
        return false;

    // Reap the opener in the background so it does not linger as a zombie of the host.
    std::thread ([child] { int status = 0; waitpid (child, &status, 0); }).detach();
    return true;
   #endif
}

bool openInBrowser (const juce::String& url)
{
    return openWithDesktop (url);
}
} // namespace kalder::updates

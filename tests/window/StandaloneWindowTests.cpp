// The standalone application: starts, shows its window and quits cleanly when the window is closed.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <sys/wait.h>

namespace
{
// The top-level window with that title, found the way a user would look it up, or 0. (JUCE names
// its windows in UTF-8, which XFetchName and "xwininfo -name" do not read; the tree listing does.)
::Window findWindowNamed (const char* title)
{
    juce::ChildProcess lookup;

    if (! lookup.start (juce::StringArray { "xwininfo", "-root", "-tree" }))
        return 0;

    const auto marker = juce::String (" \"") + title + "\":";

    for (const auto& line : juce::StringArray::fromLines (lookup.readAllProcessOutput()))
        if (line.contains (marker))
            return (::Window) line.trim().upToFirstOccurrenceOf (" ", false, false).getHexValue64();

    return 0;
}

// What a window manager sends when the user clicks the window's close box.
void askToClose (::Display* display, ::Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

bool waitForExit (pid_t pid, int& status, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
            return true;

        juce::Thread::sleep (50);
    }

    return false;
}

TEST (Standalone, StartsShowsItsWindowAndQuitsWhenItIsClosed)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "no X display: run under xvfb-run";

    const auto pid = fork();
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        execl (NIMB_STANDALONE_EXE, NIMB_STANDALONE_EXE, (char*) nullptr);
        _exit (127);
    }

    ::Window window = 0;

    for (int i = 0; i < 150 && window == 0; ++i)
    {
        juce::Thread::sleep (100);
        window = findWindowNamed ("Nimb Reverb");
    }

    EXPECT_NE (window, 0u) << "the standalone showed no window";
    juce::Thread::sleep (1000); // let it run with its editor for a while

    int status = 0;

    if (window != 0)
        askToClose (display, window);

    if (! waitForExit (pid, status, 10000))
    {
        kill (pid, SIGKILL);
        waitpid (pid, &status, 0);
        ADD_FAILURE() << "the standalone did not quit when its window was closed";
    }
    else
    {
        EXPECT_TRUE (WIFEXITED (status)) << "killed by signal " << WTERMSIG (status);
        EXPECT_EQ (WEXITSTATUS (status), 0);
    }

    XCloseDisplay (display);
}
} // namespace

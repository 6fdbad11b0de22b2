// Opening a page or the preset folder hands it to the desktop's opener and leaves nothing of ours
// behind: no thread waiting for the opener, no child process to reap, no inherited descriptor.

#include "ThreadCensus.h"

#include "updates/Browser.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    struct ScratchFolder
    {
        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getNonexistentChildFile ("nimb-opener", {}, false);
    };

    // Puts a folder at the front of PATH for as long as it lives.
    struct PathPrefix
    {
        explicit PathPrefix (const juce::File& folder) : previous (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "")
        {
            ::setenv ("PATH", (folder.getFullPathName() + ":" + juce::String (previous)).toRawUTF8(), 1);
        }

        ~PathPrefix() { ::setenv ("PATH", previous.c_str(), 1); }

        std::string previous;
    };

    bool eventually (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 2000 && ! condition(); ++i)
            juce::Thread::sleep (5);

        return condition();
    }
}

TEST (DesktopOpener, LeavesNoThreadNoChildAndNoDescriptorBehind)
{
    const ScratchFolder scratch;
    const auto& folder = scratch.folder;
    ASSERT_TRUE (folder.isDirectory());

    // A stand-in for xdg-open: it waits for the go-ahead, then reports its argument, its parent and
    // its open descriptors, and exits.
    const auto opener = folder.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\n"
                                         "cd \"$(dirname \"$0\")\"\n"
                                         "for i in $(seq 200); do [ -e go ] && break; sleep 0.05; done\n"
                                         "printf '%s' \"$1\" > argument\n"
                                         "echo $PPID > parent\n"
                                         "ls /proc/$$/fd > descriptors\n"
                                         "mv argument argument.done\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const PathPrefix path (folder);

    // A descriptor of the host's that is not marked close-on-exec, numbered clear of the shell's own.
    const int opened = ::open ("/dev/null", O_RDONLY);
    const int inherited = ::fcntl (opened, F_DUPFD, 77);
    ::close (opened);
    ASSERT_GE (inherited, 77);

    const juce::String target ("https://kalder.audio/d/nimb 1.2.tar.gz?a=1&b='2' ; echo \"$HOME\"");
    const int threadsBefore = threadsOfThisProcess();
    ASSERT_TRUE (kalder::updates::openWithDesktop (target));
    const int threadsAfter = threadsOfThisProcess();

    ASSERT_TRUE (folder.getChildFile ("go").create());
    ASSERT_TRUE (eventually ([&] { return folder.getChildFile ("argument.done").existsAsFile(); }));
    ::close (inherited);

    EXPECT_EQ (threadsAfter, threadsBefore);
    EXPECT_EQ (folder.getChildFile ("argument.done").loadFileAsString(), target);
    EXPECT_NE (folder.getChildFile ("parent").loadFileAsString().trim().getIntValue(), (int) ::getpid());
    const auto descriptors = juce::StringArray::fromLines (folder.getChildFile ("descriptors").loadFileAsString().trim());
    EXPECT_FALSE (descriptors.contains (juce::String (inherited))) << descriptors.joinIntoString (" ");

    // Nothing of ours to reap, now or once the opener has gone.
    int status = 0;
    errno = 0;
    EXPECT_EQ (::waitpid (-1, &status, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);
}

TEST (DesktopOpener, ReportsAMissingOpener)
{
    const ScratchFolder scratch;
    const auto& folder = scratch.folder;
    ASSERT_TRUE (folder.isDirectory());
    const char* previous = std::getenv ("PATH");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);

    EXPECT_FALSE (kalder::updates::openWithDesktop ("https://kalder.audio/downloads"));

    ::setenv ("PATH", kept.c_str(), 1);
}

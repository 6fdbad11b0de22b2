#include "DetachedLaunch.h"

#ifndef _WIN32

 #include <algorithm>
 #include <cerrno>
 #include <climits>
 #include <csignal>
 #include <cstdlib>
 #include <cstring>
 #include <fcntl.h>
 #include <pthread.h>
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <sys/syscall.h>
 #include <sys/wait.h>
 #include <unistd.h>
 #include <vector>

extern char** environ;

namespace kalder::updates
{
namespace
{
// Everything the child processes use is made before forking: a child of a threaded process may only make
// async-signal-safe calls, since another thread may have held a lock (the allocator's, say) at the fork.
struct Launch
{
    std::string path;
    std::vector<char*> argv;
    int highestFd = 0; // for closing descriptors one by one where the system cannot close a range
};

bool isExecutableFile (const std::string& path)
{
    struct stat info {};
    return stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && access (path.c_str(), X_OK) == 0;
}

// Relative entries of PATH (the current folder, whatever it is in a host) are never searched.
std::string findOnPath (const char* program)
{
    const char* variable = std::getenv ("PATH");
    const std::string folders = variable != nullptr && *variable != '\0' ? variable : "/usr/local/bin:/usr/bin:/bin";

    for (std::size_t start = 0; start <= folders.size();)
    {
        const auto end = std::min (folders.find (':', start), folders.size());
        const auto folder = folders.substr (start, end - start);

        if (! folder.empty() && folder.front() == '/')
            if (const auto candidate = folder + "/" + program; isExecutableFile (candidate))
                return candidate;

        start = end + 1;
    }

    return {};
}

int highestDescriptor()
{
    constexpr int cap = 65536;
    struct rlimit limit {};

    if (getrlimit (RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (rlim_t) cap)
        return cap;

    return (int) limit.rlim_cur - 1;
}

bool makeStatusPipe (int fds[2])
{
   #ifdef __linux__
    return pipe2 (fds, O_CLOEXEC) == 0;
   #else
    if (pipe (fds) != 0)
        return false;

    fcntl (fds[0], F_SETFD, FD_CLOEXEC);
    fcntl (fds[1], F_SETFD, FD_CLOEXEC);
    return true;
   #endif
}

//==============================================================================
// In the children: async-signal-safe calls only.

void restoreDefaultSignals() noexcept
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset (&standard.sa_mask);

    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            sigaction (signal, &standard, nullptr); // the C library refuses its own; that is fine

    sigset_t none;
    sigemptyset (&none);
    sigprocmask (SIG_SETMASK, &none, nullptr);
}

// Closes first .. last (INT_MAX: every descriptor from first on).
void closeDescriptors (int first, int last, int highestFd) noexcept
{
    if (first > last)
        return;

   #if defined (__linux__) && defined (SYS_close_range)
    if (syscall (SYS_close_range, (unsigned) first, last == INT_MAX ? ~0u : (unsigned) last, 0u) == 0)
        return;
   #endif

    for (int fd = first; fd <= last && fd <= highestFd; ++fd)
        close (fd);
}

[[noreturn]] void becomeProgram (const Launch& launch, int statusFd) noexcept
{
    setsid();
    restoreDefaultSignals();

    // Above the standard three, wherever the host left them.
    const int status = fcntl (statusFd, F_DUPFD_CLOEXEC, 3);

    if (const int nothing = open ("/dev/null", O_RDONLY | O_CLOEXEC); nothing >= 0)
        dup2 (nothing, STDIN_FILENO);

    if (status < 0)
    {
        closeDescriptors (3, INT_MAX, launch.highestFd);
    }
    else
    {
        closeDescriptors (3, status - 1, launch.highestFd);
        closeDescriptors (status + 1, INT_MAX, launch.highestFd);
    }

    execve (launch.path.c_str(), launch.argv.data(), environ);

    // Only reached when the program could not be started: the launcher reads why.
    const int error = errno;
    [[maybe_unused]] const auto written = write (status, &error, sizeof error);
    _exit (127);
}

[[noreturn]] void startDetached (const Launch& launch, int statusFd) noexcept
{
    const pid_t program = fork();

    if (program == 0)
        becomeProgram (launch, statusFd);

    _exit (program > 0 ? 0 : 1);
}
} // namespace

//==============================================================================
bool launchDetached (const char* program, const std::string& argument)
{
    std::string name (program), text (argument);
    Launch launch;
    launch.path = findOnPath (program);
    launch.argv = { name.data(), text.data(), nullptr };
    launch.highestFd = highestDescriptor();

    int status[2];

    if (launch.path.empty() || ! makeStatusPipe (status))
        return false;

    // No signal handler of the host may run in the children before they have put the defaults back.
    sigset_t all, previous;
    sigfillset (&all);
    pthread_sigmask (SIG_SETMASK, &all, &previous);

    const pid_t intermediate = fork();

    if (intermediate == 0)
    {
        close (status[0]);
        startDetached (launch, status[1]);
    }

    pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    close (status[1]);

    if (intermediate < 0)
    {
        close (status[0]);
        return false;
    }

    // The intermediate exits as soon as it has forked, so this wait is short.
    int exitStatus = 0;
    pid_t waited = 0;

    while ((waited = waitpid (intermediate, &exitStatus, 0)) < 0 && errno == EINTR) {}

    // A host that ignores SIGCHLD has its children reaped for it, leaving no status to look at.
    const bool forked = waited != intermediate || (WIFEXITED (exitStatus) && WEXITSTATUS (exitStatus) == 0);

    // End of file: the program replaced the child (the pipe closes on exec). A number: why it could not.
    int error = 0;
    ssize_t got = 0;

    while ((got = read (status[0], &error, sizeof error)) < 0 && errno == EINTR) {}

    close (status[0]);
    return forked && got == 0;
}
} // namespace kalder::updates

#endif

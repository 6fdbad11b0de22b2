#pragma once

// The built tools run in child processes as a shell would run them, for tests
// that could hang, abort or need signals, limits and redirections.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nimb::test
{
using namespace std::chrono_literals;

// The tool a test runs: the one built beside it, or another build of it named
// by an environment variable (NIMB_RENDER_EXE_UNDER_TEST and the like), to
// hold an earlier build to the same tests.
inline std::string executableUnderTest (const char* variable, const char* built)
{
    const char* chosen = std::getenv (variable);
    return chosen != nullptr && *chosen != 0 ? chosen : built;
}

struct Outcome
{
    bool finished = false;  // false: killed after the time limit
    int exitCode = -1;      // when it exited
    int signal = 0;         // when a signal ended it
    std::string out, err;
    long maxRssKilobytes = 0;

    bool succeeded() const { return finished && signal == 0 && exitCode == 0; }
};

// What a child gets besides its arguments.
struct ChildSetup
{
    std::optional<rlim_t> fileSizeLimit;  // bytes
    std::optional<rlim_t> cpuSeconds;     // the soft limit; the hard one is a few seconds above
    std::vector<std::string> environment; // NAME=VALUE, over the test's own
    // A descriptor the test opened, as a shell opens one for > or >>, given
    // to the child as its standard output instead of the pipe the test reads.
    // Several children given the same one share its offset, as the commands
    // of `{ a; b; } > file` do.
    std::optional<int> standardOutput;
    std::optional<std::string> workingDirectory;
};

// A tool in a child process, its standard output and error captured.
class ToolProcess
{
public:
    ToolProcess (const std::string& executable, const std::vector<std::string>& args, const ChildSetup& setup = {})
    {
        std::vector<std::string> all { executable };
        all.insert (all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all)
            argv.push_back (arg.data());
        argv.push_back (nullptr);

        auto environment = environmentWith (setup.environment);
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back (entry.data());
        envp.push_back (nullptr);

        int errPipe[2], outPipe[2];
        if (::pipe2 (errPipe, O_CLOEXEC) != 0)
            return;
        if (::pipe2 (outPipe, O_CLOEXEC) != 0)
        {
            ::close (errPipe[0]);
            ::close (errPipe[1]);
            return;
        }

        const char* folder = setup.workingDirectory ? setup.workingDirectory->c_str() : nullptr;

        pid = ::fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls between fork and exec.
            ::dup2 (errPipe[1], STDERR_FILENO);
            ::dup2 (outPipe[1], STDOUT_FILENO);
            if (setup.standardOutput)
                ::dup2 (*setup.standardOutput, STDOUT_FILENO);
            if (folder != nullptr && ::chdir (folder) != 0)
                ::_exit (126);
            // No core files from the signals that kill it.
            rlimit noCore { 0, 0 };
            ::setrlimit (RLIMIT_CORE, &noCore);
            if (setup.fileSizeLimit)
            {
                rlimit limit { *setup.fileSizeLimit, *setup.fileSizeLimit };
                ::setrlimit (RLIMIT_FSIZE, &limit);
            }
            if (setup.cpuSeconds)
            {
                rlimit limit { *setup.cpuSeconds, *setup.cpuSeconds + 5 };
                ::setrlimit (RLIMIT_CPU, &limit);
            }
            ::execve (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }

        ::close (errPipe[1]);
        ::close (outPipe[1]);
        errFd = errPipe[0];
        outFd = outPipe[0];
        ::fcntl (errFd, F_SETFL, O_NONBLOCK);
        ::fcntl (outFd, F_SETFL, O_NONBLOCK);
    }

    ~ToolProcess()
    {
        if (pid > 0 && ! reaped)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        for (const int fd : { errFd, outFd })
            if (fd >= 0)
                ::close (fd);
    }

    void sendSignal (int signalNumber) const { ::kill (pid, signalNumber); }

    // Whether it holds a file in `folder` open other than `except`; an
    // unnamed temporary file shows as "<folder>/#123 (deleted)".
    bool holdsFileIn (const juce::File& folder, const juce::File& except) const
    {
        const auto prefix = folder.getFullPathName().toStdString() + "/";
        const auto descriptors = "/proc/" + std::to_string (pid) + "/fd";
        DIR* listing = ::opendir (descriptors.c_str());
        if (listing == nullptr)
            return false;
        bool found = false;
        while (auto* entry = ::readdir (listing))
        {
            char target[4096];
            const auto length = ::readlinkat (::dirfd (listing), entry->d_name, target, sizeof (target) - 1);
            if (length <= 0)
                continue;
            const std::string path (target, static_cast<std::size_t> (length));
            found = found || (path.rfind (prefix, 0) == 0 && path != except.getFullPathName().toStdString());
        }
        ::closedir (listing);
        return found;
    }

    Outcome wait (std::chrono::milliseconds limit = 60s)
    {
        Outcome outcome;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        rusage usage {};
        for (;;)
        {
            drain();
            const auto done = ::wait4 (pid, &status, WNOHANG, &usage);
            if (done == pid)
                break;
            if (std::chrono::steady_clock::now() > deadline)
            {
                ::kill (pid, SIGKILL);
                ::wait4 (pid, &status, 0, &usage);
                reaped = true;
                drain();
                outcome.out = out;
                outcome.err = err;
                return outcome;
            }
            std::this_thread::sleep_for (10ms);
        }
        reaped = true;
        drain();
        outcome.finished = true;
        outcome.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        outcome.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        outcome.out = out;
        outcome.err = err;
        outcome.maxRssKilobytes = usage.ru_maxrss;
        return outcome;
    }

private:
    static std::vector<std::string> environmentWith (const std::vector<std::string>& overrides)
    {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text (*entry);
            const auto name = text.substr (0, text.find ('=') + 1);
            const bool replaced = std::any_of (overrides.begin(), overrides.end(),
                                               [&name] (const std::string& o) { return o.rfind (name, 0) == 0; });
            if (! replaced)
                entries.push_back (text);
        }
        entries.insert (entries.end(), overrides.begin(), overrides.end());
        return entries;
    }

    void drain()
    {
        char buffer[65536];
        for (ssize_t n; (n = ::read (errFd, buffer, sizeof (buffer))) > 0;)
            err.append (buffer, static_cast<std::size_t> (n));
        for (ssize_t n; (n = ::read (outFd, buffer, sizeof (buffer))) > 0;)
            out.append (buffer, static_cast<std::size_t> (n));
    }

    pid_t pid = -1;
    int errFd = -1, outFd = -1;
    bool reaped = false;
    std::string out, err;
};

// Reads a FIFO from another thread the way a listening program would, until
// the writer closes it, a byte limit is reached (then it closes its end), or
// the time runs out. It never blocks on a FIFO nobody opens.
class FifoReader
{
public:
    explicit FifoReader (std::string fifoPath, std::size_t byteLimit = std::numeric_limits<std::size_t>::max())
        : path (std::move (fifoPath)), limit (byteLimit), thread ([this] { run(); })
    {
    }

    ~FifoReader()
    {
        stop = true;
        thread.join();
    }

    // What arrived; waits until the writer closed the FIFO or the limit was reached.
    std::string finish (std::chrono::milliseconds timeout = 60s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (! done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (10ms);
        stop = true;
        thread.join();
        thread = std::thread ([] {});
        return data;
    }

private:
    void run()
    {
        // Close-on-exec: a renderer started meanwhile must not inherit the reading end, or it would
        // never see the listener leave and would block on a full FIFO.
        const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            done = true;
            return;
        }
        while (! stop && data.size() < limit)
        {
            pollfd entry { fd, POLLIN, 0 };
            if (::poll (&entry, 1, 20) <= 0)
                continue;
            char buffer[65536];
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n > 0)
                data.append (buffer, static_cast<std::size_t> (n));
            else if (n == 0 && (entry.revents & POLLHUP) != 0)
                break; // a writer came and went
        }
        ::close (fd);
        done = true;
    }

    std::string path;
    std::size_t limit;
    std::string data;
    std::atomic<bool> stop { false }, done { false };
    std::thread thread;
};

inline std::string fileBytes (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    std::ofstream (file.getFullPathName().toStdString(), std::ios::binary) << bytes;
}

} // namespace nimb::test

#include "render/RenderFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimb::render
{
namespace
{
juce::String systemError (int error) { return juce::String (std::strerror (error)).toLowerCase(); }

// Temporary files a terminating signal removes. The handler only reads these
// fixed buffers and flags and calls unlink, which is async-signal-safe.
constexpr int numCleanupSlots = 8;
constexpr std::size_t longestCleanupPath = 4096;
char cleanupPaths[numCleanupSlots][longestCleanupPath];
std::atomic<int> cleanupState[numCleanupSlots]; // 0 free, 1 being filled, 2 armed

static_assert (std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free flags");

int armCleanup (const std::string& path)
{
    if (path.size() >= longestCleanupPath)
        return -1;

    for (int slot = 0; slot < numCleanupSlots; ++slot)
    {
        int expected = 0;
        if (cleanupState[slot].compare_exchange_strong (expected, 1))
        {
            std::memcpy (cleanupPaths[slot], path.c_str(), path.size() + 1);
            cleanupState[slot].store (2);
            return slot;
        }
    }
    return -1;
}

void disarmCleanup (int slot)
{
    if (slot >= 0)
        cleanupState[slot].store (0);
}

extern "C" void removeTemporariesAndDie (int signalNumber)
{
    for (int slot = 0; slot < numCleanupSlots; ++slot)
        if (cleanupState[slot].load() == 2)
            ::unlink (cleanupPaths[slot]);

    // Then the signal's own course: the default action, so the parent sees
    // the process ended by this signal.
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}

std::atomic<unsigned> temporarySequence { 0 };

// A name beside the target that no other process uses: it carries this
// process's ID, so the signal handler may remove it from the moment it is armed.
std::string temporaryNameFor (const std::string& targetPath)
{
    return targetPath + ".tmp-" + std::to_string (::getpid()) + "-" + std::to_string (temporarySequence++);
}

bool endsTheProcessByDefault (int signalNumber)
{
    switch (signalNumber)
    {
        case SIGKILL:
        case SIGSTOP: // cannot be caught
        case SIGCHLD:
        case SIGCONT:
        case SIGURG:
        case SIGWINCH: // ignored by default
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU: // stop the process
        case SIGXFSZ:
        case SIGPIPE: // turned into write errors
            return false;
        default:
            return true;
    }
}

bool writeAll (int fd, const char* data, std::size_t bytes)
{
    while (bytes > 0)
    {
        const auto written = ::write (fd, data, bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        bytes -= static_cast<std::size_t> (written);
    }
    return true;
}
} // namespace

juce::String escapeControlCharacters (const juce::String& text)
{
    juce::String escaped;
    escaped.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '\n')
            escaped << "\\n";
        else if (c == '\r')
            escaped << "\\r";
        else if (c == '\t')
            escaped << "\\t";
        else if (c < 0x20 || c == 0x7f)
            escaped << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else if (c >= 0x80 && c <= 0x9f)
            escaped << "\\u00" << juce::String::toHexString ((int) c);
        else
            escaped += c;
    }
    return escaped;
}

std::optional<FileIdentity> identityOf (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return FileIdentity { info.st_dev, info.st_ino };
}

juce::String kindOfFileAt (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return ::lstat (path.toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode) ? "a link to nothing" : "";
    if (S_ISDIR (info.st_mode))
        return "a folder";
    if (S_ISFIFO (info.st_mode))
        return "a FIFO";
    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return "a device";
    if (S_ISSOCK (info.st_mode))
        return "a socket";
    return "a file";
}

OutputTarget classifyOutput (const juce::File& output)
{
    const auto path = output.getFullPathName();
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return { OutputTarget::Kind::newFile, output };

    if (S_ISDIR (info.st_mode))
        return { OutputTarget::Kind::folder, output };

    if (S_ISFIFO (info.st_mode) || S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return { OutputTarget::Kind::stream, output };

    if (! S_ISREG (info.st_mode))
        return { OutputTarget::Kind::other, output };

    // A link to a file: the file is replaced and the link kept.
    char resolved[PATH_MAX];
    if (::realpath (path.toRawUTF8(), resolved) != nullptr)
        return { OutputTarget::Kind::regularFile, juce::File (juce::String::fromUTF8 (resolved)) };
    return { OutputTarget::Kind::regularFile, output };
}

//==============================================================================
std::unique_ptr<RegularFileInputStream> RegularFileInputStream::open (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        error = errno == ENOENT ? "cannot find input file " + path : "cannot read " + path + ": " + systemError (errno);
        return {};
    }

    // A FIFO or a device would block or never end: only regular files are read.
    if (! S_ISREG (info.st_mode))
    {
        error = path + " is " + kindOfFileAt (file) + ", not a regular file";
        return {};
    }

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        error = "cannot read " + path + ": " + systemError (errno);
        return {};
    }

    // The name may have been swapped for something else since the stat above.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        error = path + " is not a regular file";
        return {};
    }

    return std::unique_ptr<RegularFileInputStream> (new RegularFileInputStream (fd, static_cast<juce::int64> (info.st_size)));
}

RegularFileInputStream::~RegularFileInputStream() { ::close (fd); }

int RegularFileInputStream::read (void* destination, int maxBytesToRead)
{
    lastStart = position;
    if (maxBytesToRead <= 0)
        return 0;

    auto* bytes = static_cast<char*> (destination);
    int got = 0;
    while (got < maxBytesToRead)
    {
        const auto n = ::pread (fd, bytes + got, static_cast<std::size_t> (maxBytesToRead - got), static_cast<off_t> (position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readError = true;
        if (n <= 0)
            break;
        got += static_cast<int> (n);
        position += n;
    }

    missing += maxBytesToRead - got;

    const auto overlayEnd = overlayOffset + static_cast<juce::int64> (overlayBytes.size());
    for (auto at = std::max (lastStart, overlayOffset); at < std::min (lastStart + got, overlayEnd); ++at)
        bytes[at - lastStart] = overlayBytes[static_cast<std::size_t> (at - overlayOffset)];
    return got;
}

void RegularFileInputStream::overlay (juce::int64 offset, std::vector<char> bytes)
{
    overlayOffset = offset;
    overlayBytes = std::move (bytes);
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit<juce::int64> (0, size, newPosition);
    return true;
}

//==============================================================================
class DescriptorOutputStream : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (OutputFile& fileToUse) : file (fileToUse) {}

    void flush() override {}

    bool setPosition (juce::int64 newPosition) override
    {
        if (! file.seekable || file.failed || ::lseek (file.fd, static_cast<off_t> (newPosition), SEEK_SET) < 0)
            return false;
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t bytes) override
    {
        if (file.failed || ! writeAll (file.fd, static_cast<const char*> (data), bytes))
        {
            file.failed = true;
            return false;
        }
        position += static_cast<juce::int64> (bytes);
        return true;
    }

private:
    OutputFile& file;
    juce::int64 position = 0;
};

OutputFile::~OutputFile() { discardTemporary(); }

void OutputFile::discardTemporary()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;

    if (! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
    temporaryPath.clear();

    disarmCleanup (cleanupSlot);
    cleanupSlot = -1;
}

juce::String OutputFile::open (const OutputTarget& target)
{
    targetPath = target.path.getFullPathName().toStdString();

    switch (target.kind)
    {
        case OutputTarget::Kind::folder:
            return target.path.getFullPathName() + " is a folder; name a file to write";
        case OutputTarget::Kind::other:
            return target.path.getFullPathName() + " is neither a regular file, a FIFO nor a device";

        case OutputTarget::Kind::stream:
        {
            // Written into as it is, like other audio tools do: never removed
            // or replaced. Opening a FIFO waits for its reader.
            do
                fd = ::open (targetPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            while (fd < 0 && errno == EINTR);
            if (fd < 0)
                return "cannot write " + target.path.getFullPathName() + ": " + systemError (errno);

            struct stat info {};
            if (::fstat (fd, &info) != 0 || S_ISREG (info.st_mode) || S_ISDIR (info.st_mode))
            {
                discardTemporary();
                return target.path.getFullPathName() + " changed while it was being opened";
            }
            streaming = true;
            seekable = false;
            return {};
        }

        case OutputTarget::Kind::newFile:
        case OutputTarget::Kind::regularFile:
            break;
    }

    // Unnamed until the render is complete, so however the process ends it
    // leaves nothing behind.
    targetExisted = target.kind == OutputTarget::Kind::regularFile;
    const auto folder = target.path.getParentDirectory().getFullPathName().toStdString();
    fd = ::open (folder.c_str(), O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0)
    {
        unnamed = true;
        seekable = true;
        return {};
    }
    return openNamedTemporary (target);
}

juce::String OutputFile::openNamedTemporary (const OutputTarget& target)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        temporaryPath = temporaryNameFor (targetPath);
        cleanupSlot = armCleanup (temporaryPath);
        fd = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            seekable = true;
            return {};
        }

        const int error = errno;
        disarmCleanup (cleanupSlot);
        cleanupSlot = -1;
        temporaryPath.clear();
        if (error != EEXIST)
            return "cannot write next to " + target.path.getFullPathName() + ": " + systemError (error);
    }
    return "cannot write next to " + target.path.getFullPathName();
}

std::unique_ptr<juce::OutputStream> OutputFile::createStream() { return std::make_unique<DescriptorOutputStream> (*this); }

juce::String OutputFile::commit()
{
    const auto target = juce::String::fromUTF8 (targetPath.c_str());
    if (failed)
    {
        discardTemporary();
        return "writing " + target + " failed (disk full?)";
    }

    if (streaming)
    {
        const bool closed = ::close (fd) == 0 || errno == EINTR;
        fd = -1;
        return closed ? juce::String() : "writing " + target + " failed";
    }

    bool stored = true;
    while (::fsync (fd) != 0)
    {
        if (errno == EINTR)
            continue;
        stored = errno == EINVAL || errno == ENOTSUP;
        break;
    }

    // An unnamed file keeps its descriptor open until it has a name.
    if (! unnamed)
    {
        stored = ::close (fd) == 0 && stored;
        fd = -1;
    }

    if (! stored)
    {
        discardTemporary();
        return "writing " + target + " failed (disk full?)";
    }

    const auto placed = unnamed ? linkIntoPlace() : renameIntoPlace();
    discardTemporary(); // closes the descriptor and removes a temporary name left over
    if (placed.isNotEmpty())
        return placed;

    // Makes the new directory entry durable too.
    const auto folder = juce::File (target).getParentDirectory().getFullPathName();
    const int folderFd = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync (folderFd);
        ::close (folderFd);
    }
    return {};
}

juce::String OutputFile::renameIntoPlace()
{
    if (::rename (temporaryPath.c_str(), targetPath.c_str()) != 0)
        return "cannot move the result into " + juce::String::fromUTF8 (targetPath.c_str()) + ": " + systemError (errno);
    temporaryPath.clear();
    return {};
}

bool OutputFile::linkUnnamedAs (const std::string& path, int& error)
{
    const auto descriptorPath = "/proc/self/fd/" + std::to_string (fd);
    if (::linkat (AT_FDCWD, descriptorPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    error = errno;
    if (error != ENOENT)
        return false;

    // Without /proc: the descriptor itself, which older kernels allow only
    // with CAP_DAC_READ_SEARCH.
    if (::linkat (fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    error = errno;
    return false;
}

juce::String OutputFile::linkIntoPlace()
{
    const auto target = juce::String::fromUTF8 (targetPath.c_str());
    const auto refusal = [&target] (int error) { return "cannot move the result into " + target + ": " + systemError (error); };

    // A new file gets its name in one step: until then nothing is there.
    int error = 0;
    if (! targetExisted)
    {
        if (linkUnnamedAs (targetPath, error))
            return {};
        if (error != EEXIST)
            return refusal (error);
    }

    // No call links a file over an existing name, so replacing one takes a
    // link to a temporary name and a rename over the target. A signal between
    // the two removes the temporary name (the handler knows it before it
    // exists); only SIGKILL or a power cut in that instant leaves it behind.
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        temporaryPath = temporaryNameFor (targetPath);
        cleanupSlot = armCleanup (temporaryPath);
        if (linkUnnamedAs (temporaryPath, error))
        {
            if (::rename (temporaryPath.c_str(), targetPath.c_str()) != 0)
                return refusal (errno); // the caller removes the temporary name
            temporaryPath.clear();
            return {};
        }

        disarmCleanup (cleanupSlot);
        cleanupSlot = -1;
        temporaryPath.clear();
        if (error != EEXIST)
            return refusal (error);
    }
    return "cannot move the result into " + target;
}

void installSignalCleanup()
{
    const auto install = [] (int signalNumber) {
        if (! endsTheProcessByDefault (signalNumber))
            return;
        struct sigaction previous {};
        if (::sigaction (signalNumber, nullptr, &previous) != 0)
            return;
        // Only over the default action: a signal the caller chose to ignore
        // (nohup, a background job) stays ignored, and a handler someone else
        // installed (a sanitizer's) stays in place.
        if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL)
            return;

        struct sigaction action {};
        action.sa_handler = removeTemporariesAndDie;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    };

    for (int signalNumber = 1; signalNumber < SIGRTMIN; ++signalNumber)
        install (signalNumber);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        install (signalNumber);

    ::signal (SIGXFSZ, SIG_IGN);
    ::signal (SIGPIPE, SIG_IGN);
}

} // namespace nimb::render

#include "render/RenderFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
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

// The length of the well-formed UTF-8 sequence starting at `bytes`, or 0 when
// it is not one (a stray continuation byte, an overlong form, a surrogate, a
// sequence cut short).
std::size_t utf8SequenceLength (const unsigned char* bytes, std::size_t available)
{
    const auto lead = bytes[0];
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the second byte's range
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    if (length == 0 || available < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((bytes[k] & 0xc0) != 0x80)
            return 0;
    return length;
}

bool isDescriptorFolderOfThisProcess (const std::string& folder)
{
    const auto own = "/proc/" + std::to_string (::getpid());
    if (folder == own + "/fd")
        return true;
    // /proc/thread-self/fd: a thread's view of the same table.
    const auto tasks = own + "/task/";
    return folder.rfind (tasks, 0) == 0 && folder.size() > tasks.size() + 3 && folder.compare (folder.size() - 3, 3, "/fd") == 0
        && folder.find ('/', tasks.size()) == folder.size() - 3;
}

bool isDescriptorNumber (const std::string& name)
{
    return ! name.empty() && name.size() <= 9 && name.find_first_not_of ("0123456789") == std::string::npos;
}

// The descriptor of this process that an absolute path reaches through its
// links (/dev/stdout, /dev/fd/1, /proc/self/fd/1), if any. Such a path names
// whatever the descriptor holds, which may have no name of its own (a deleted
// file, a pipe), and the caller's shell opened it in a mode of its choosing
// (>> appends): only the descriptor itself writes it as the user meant.
std::optional<int> ownDescriptorBehind (std::string path)
{
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return std::nullopt;

        const auto slash = path.find_last_of ('/');
        if (slash == std::string::npos)
            return std::nullopt;
        const auto folder = slash == 0 ? std::string ("/") : path.substr (0, slash);
        const auto name = path.substr (slash + 1);

        char resolved[PATH_MAX];
        if (isDescriptorNumber (name) && ::realpath (folder.c_str(), resolved) != nullptr && isDescriptorFolderOfThisProcess (resolved))
            return std::stoi (name);

        char target[PATH_MAX];
        const auto length = ::readlink (path.c_str(), target, sizeof (target) - 1);
        if (length <= 0)
            return std::nullopt;
        const std::string next (target, static_cast<std::size_t> (length));
        path = next.front() == '/' ? next : folder + "/" + next;
    }
    return std::nullopt;
}

// The first bytes of a regular file, at most `limit`; nullopt when it cannot be read.
std::optional<std::vector<char>> firstBytesOf (const juce::File& file, int limit)
{
    juce::String error;
    auto stream = RegularFileInputStream::open (file, error);
    if (stream == nullptr)
        return std::nullopt;
    std::vector<char> bytes (static_cast<std::size_t> (std::min<juce::int64> (limit, stream->getTotalLength())));
    if (stream->read (bytes.data(), static_cast<int> (bytes.size())) != static_cast<int> (bytes.size()))
        return std::nullopt;
    return bytes;
}
} // namespace

std::string escapeControlCharacters (const juce::String& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto size = std::strlen (text.toRawUTF8());
    std::string escaped;
    escaped.reserve (size);

    const auto hexEscape = [&escaped] (const char* prefix, unsigned value) {
        char code[8];
        std::snprintf (code, sizeof (code), "%s%02x", prefix, value);
        escaped += code;
    };

    for (std::size_t i = 0; i < size;)
    {
        const auto length = utf8SequenceLength (bytes + i, size - i);
        if (length == 0)
        {
            // Not UTF-8: the byte the user typed, unless a terminal could take it for a control.
            if (bytes[i] <= 0x9f)
                hexEscape ("\\x", bytes[i]);
            else
                escaped += static_cast<char> (bytes[i]);
            ++i;
            continue;
        }

        const auto c = bytes[i];
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\t')
            escaped += "\\t";
        else if (c < 0x20 || c == 0x7f)
            hexEscape ("\\x", c);
        else if (c == 0xc2 && bytes[i + 1] <= 0x9f) // U+0080 to U+009F, the C1 controls
            hexEscape ("\\u00", bytes[i + 1]);
        else
            escaped.append (reinterpret_cast<const char*> (bytes + i), length);
        i += length;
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

bool mayBeOneFileSeenTwice (const juce::File& a, const juce::File& b)
{
    constexpr int compared = 65536;
    struct stat infoA {}, infoB {};
    if (::stat (a.getFullPathName().toRawUTF8(), &infoA) != 0 || ::stat (b.getFullPathName().toRawUTF8(), &infoB) != 0
        || ! S_ISREG (infoA.st_mode) || ! S_ISREG (infoB.st_mode) || infoA.st_size != infoB.st_size)
        return false;

    const auto bytesA = firstBytesOf (a, compared);
    const auto bytesB = firstBytesOf (b, compared);
    if (! bytesA || ! bytesB || *bytesA != *bytesB)
        return false;

    // The same bytes may be a copy (a dry render of a take) or the file itself
    // through a mirror. Only a change tells them apart: a's modification time
    // is set to a mark no file carries, and a mirror shows it on b at once.
    // Both times are put back. Where the mark cannot be set, the two count as
    // one file.
    const auto path = a.getFullPathName();
    const timespec marked[2] = { infoA.st_atim, { 3 * 86400 + ::getpid() % 86400, 0 } };
    if (::utimensat (AT_FDCWD, path.toRawUTF8(), marked, 0) != 0)
        return true;
    struct stat seen {};
    const bool follows = ::stat (b.getFullPathName().toRawUTF8(), &seen) == 0 && seen.st_mtim.tv_sec == marked[1].tv_sec;
    const timespec original[2] = { infoA.st_atim, infoA.st_mtim };
    ::utimensat (AT_FDCWD, path.toRawUTF8(), original, 0);
    return follows;
}

OutputTarget classifyOutput (const juce::File& output)
{
    using Kind = OutputTarget::Kind;
    const auto path = output.getFullPathName();
    if (const auto descriptor = ownDescriptorBehind (path.toStdString()))
        return { Kind::descriptor, output, *descriptor, {} };

    const auto refused = [&output] { return OutputTarget { Kind::other, output, -1, "is " + kindOfFileAt (output) + ", not a file, a FIFO or a device" }; };

    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        // A link to nothing: writing through it would create a file somewhere
        // the user did not name, and replacing it would lose the link.
        if (::lstat (path.toRawUTF8(), &info) == 0)
            return refused();
        return { Kind::newFile, output, -1, {} };
    }

    if (S_ISDIR (info.st_mode))
        return { Kind::folder, output, -1, {} };

    if (S_ISFIFO (info.st_mode) || S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return { Kind::stream, output, -1, {} };

    if (! S_ISREG (info.st_mode))
        return refused();

    // A link to a file: the file is replaced and the link kept. A path that
    // cannot be resolved is never replaced under its literal name, which may
    // be a link someone else relies on.
    char resolved[PATH_MAX];
    if (::realpath (path.toRawUTF8(), resolved) == nullptr)
        return { Kind::other, output, -1, "cannot be resolved to a file's own name (" + systemError (errno) + ")" };
    return { Kind::regularFile, juce::File (juce::String::fromUTF8 (resolved)), -1, {} };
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
            return target.path.getFullPathName() + " " + target.refusal;

        case OutputTarget::Kind::stream:
            return openStream (target);

        case OutputTarget::Kind::descriptor:
            return openDescriptor (target);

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

juce::String OutputFile::openStream (const OutputTarget& target)
{
    // Written into as it is, like other audio tools do: never removed or
    // replaced. Opening a FIFO waits for its reader.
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

juce::String OutputFile::openDescriptor (const OutputTarget& target)
{
    // A copy of the descriptor shares its offset and its mode, so an append
    // appends and two renders into one redirection follow each other.
    const int flags = ::fcntl (target.descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return target.path.getFullPathName() + " is not open for writing";

    fd = ::fcntl (target.descriptor, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return "cannot write " + target.path.getFullPathName() + ": " + systemError (errno);
    streaming = true;
    seekable = false;
    return {};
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

    takeOverTheReplacedFilesMode();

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

void OutputFile::takeOverTheReplacedFilesMode()
{
    struct stat old {};
    if (::lstat (targetPath.c_str(), &old) != 0 || ! S_ISREG (old.st_mode))
        return;

    // The owner's choice of who may read it stays (a private 0600 stays
    // private); set-ID bits are not carried over to a file this tool wrote.
    // Root replacing someone's file leaves it theirs; others keep its group
    // where they belong to it.
    const bool isRoot = ::geteuid() == 0;
    if (::fchown (fd, isRoot ? old.st_uid : static_cast<uid_t> (-1), old.st_gid) != 0 && isRoot)
        return;
    ::fchmod (fd, old.st_mode & 0777);
}

juce::String OutputFile::refusalUnlessReplaceable() const
{
    struct stat info {};
    if (::lstat (targetPath.c_str(), &info) != 0 || S_ISREG (info.st_mode))
        return {};
    return juce::String::fromUTF8 (targetPath.c_str()) + " is no longer a regular file (it changed while it was being written); it is left as it is";
}

juce::String OutputFile::renameIntoPlace()
{
    if (const auto refusal = refusalUnlessReplaceable(); refusal.isNotEmpty())
        return refusal;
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
        if (const auto refusal = refusalUnlessReplaceable(); refusal.isNotEmpty())
            return refusal;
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

juce::String writeOutputFile (const juce::File& output, const std::function<bool (juce::OutputStream&)>& write)
{
    OutputFile file;
    if (auto error = file.open (output); error.isNotEmpty())
        return error;

    auto stream = file.createStream();
    const bool written = write (*stream);
    stream.reset();
    if (! written && ! file.hasFailed())
        return "cannot write " + output.getFullPathName();
    return file.commit();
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

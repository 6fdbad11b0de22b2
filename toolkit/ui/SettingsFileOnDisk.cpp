#include "SettingsFileOnDisk.h"

#include "XmlPreScan.h"
#include "presets/AtomicFileWriter.h"
#include "presets/FilePaths.h"
#include "presets/RegularFileReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace plexa::ui::detail
{
namespace
{
using Outcome = SettingsFileContent::Outcome;

juce::int64 nanoseconds (const timespec& time) { return (juce::int64) time.tv_sec * 1000000000 + time.tv_nsec; }

const timespec& modificationTimeOf (const struct stat& info)
{
   #if JUCE_MAC || JUCE_IOS
    return info.st_mtimespec;
   #else
    return info.st_mtim;
   #endif
}

const timespec& changeTimeOf (const struct stat& info)
{
   #if JUCE_MAC || JUCE_IOS
    return info.st_ctimespec;
   #else
    return info.st_ctim;
   #endif
}

// A properties document is a root and one element per key, two attributes each, three deep at most when a
// value is itself XML.
constexpr XmlLimits settingsMarkup { 2048, 4096, 16 };

bool nameIsTaken (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

// Of the files set aside beside `file`, removes all but the newest few (by when they were set aside: a
// rename stamps the change time). Only files and links go, never a folder someone put there.
void keepNewestSetAsideFiles (const juce::File& file)
{
    struct Aside
    {
        std::string path;
        juce::int64 setAsideNs;
    };
    std::vector<Aside> asides;

    const auto prefix = file.getFileName() + ".bad-";
    for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, prefix + "*",
                                                            juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        const auto path = entry.getFile().getFullPathName().toStdString();
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0 || ! (S_ISREG (info.st_mode) || S_ISLNK (info.st_mode)))
            continue;
        asides.push_back ({ path, nanoseconds (changeTimeOf (info)) });
    }

    if ((int) asides.size() <= keptSetAsideFiles)
        return;

    std::sort (asides.begin(), asides.end(), [] (const Aside& a, const Aside& b) { return a.setAsideNs > b.setAsideNs; });
    for (auto it = asides.begin() + keptSetAsideFiles; it != asides.end(); ++it)
        ::unlink (it->path.c_str());
}

bool isBlank (const std::string& bytes)
{
    return std::all_of (bytes.begin(), bytes.end(), [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

SettingsFileContent withOutcome (Outcome outcome)
{
    SettingsFileContent content;
    content.outcome = outcome;
    return content;
}

// The same reading as JUCE's PropertiesFile: one VALUE element per key, its text in "val", or, for a value
// that was itself XML, its first child element.
SettingsFileContent parseProperties (const std::string& bytes)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()));
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return withOutcome (Outcome::refused);

    auto content = withOutcome (Outcome::loaded);
    for (const auto* element : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = element->getStringAttribute ("name");
        if (name.isEmpty())
            continue;

        const auto* child = element->getFirstChildElement();
        const auto value = child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                            : element->getStringAttribute ("val");

        // JUCE's save parses every value to see whether it is XML, so a value with markup in it gets the
        // same check as the file ("&lt;" in the file is a '<' here).
        if (value.containsChar ('<') && ! isSafeToParseAsXml (value.toRawUTF8(), (int) value.getNumBytesAsUTF8(), settingsMarkup))
            return withOutcome (Outcome::refused);

        content.values.set (name, value);
    }
    return content;
}
} // namespace

SettingsFileContent readSettingsFile (const juce::File& file)
{
    std::string bytes;
    const auto status = kalder::presets::readRegularFile (file.getFullPathName().toStdString(),
                                                          (std::size_t) largestSettingsFile, bytes);

    switch (status)
    {
        case kalder::presets::FileReadStatus::ok:
            break;
        case kalder::presets::FileReadStatus::notRegularFile:
            // A FIFO, device, folder or dangling link in the file's place; or simply no file yet.
            return withOutcome (nameIsTaken (file) ? Outcome::refused : Outcome::absent);
        case kalder::presets::FileReadStatus::tooLarge:
            return withOutcome (Outcome::refused);
        case kalder::presets::FileReadStatus::cannotRead:
        default:
            return withOutcome (Outcome::unreadable);
    }

    if (isBlank (bytes))
        return withOutcome (Outcome::absent);

    if (! isSafeToParseAsXml (bytes.data(), (int) bytes.size(), settingsMarkup))
        return withOutcome (Outcome::refused);

    return parseProperties (bytes);
}

bool setAsideSettingsFile (const juce::File& file)
{
    const auto stem = file.getFileName() + ".bad-" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");

    for (int attempt = 1; attempt <= 100; ++attempt)
    {
        const auto aside = file.getSiblingFile (attempt == 1 ? stem : stem + "-" + juce::String (attempt));
        if (nameIsTaken (aside))
            continue;

        // rename moves a link or a FIFO itself, never what it points at.
        if (std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
        {
            keepNewestSetAsideFiles (file);
            return true;
        }

        return errno == ENOENT;
    }

    return false;
}

bool writeSettingsFile (const juce::File& file, const juce::XmlElement& document)
{
    auto target = file.getFullPathName().toStdString();
    struct stat info {};
    if (::lstat (target.c_str(), &info) == 0 && S_ISLNK (info.st_mode))
    {
        char resolved[PATH_MAX];
        if (::realpath (target.c_str(), resolved) == nullptr || ! kalder::presets::isRegularFile (resolved))
            return false;
        target = resolved;
    }
    return kalder::presets::writeTextFileAtomic (target, document.toString().toStdString());
}

//==============================================================================
SettingsFileLock::SettingsFileLock (const juce::File& settingsFile) : path (settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock")) {}

SettingsFileLock::~SettingsFileLock() { exit(); }

bool SettingsFileLock::enter (int timeoutMs)
{
    jassert (descriptor < 0); // not re-entrant: the shared file's own lock keeps threads apart
    lastProblem = {};
    path.getParentDirectory().createDirectory();

    // Never through a link, never blocking on a FIFO, private to the user when made.
    const int fd = ::open (path.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        lastProblem = errno == ELOOP ? "it is a link" : errno == EISDIR ? "it is a folder" : juce::String (std::strerror (errno)).toLowerCase();
        return false;
    }

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
    {
        lastProblem = S_ISREG (info.st_mode) ? "it belongs to another user" : "it is not a regular file";
        ::close (fd);
        return false;
    }

    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
   #ifdef F_OFD_SETLK
    constexpr int setLock = F_OFD_SETLK;
   #else
    constexpr int setLock = F_SETLK;
   #endif

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        if (::fcntl (fd, setLock, &whole) == 0)
        {
            descriptor = fd;
            return true;
        }
        const auto error = errno;
        if (error != EINTR && (error != EAGAIN && error != EACCES))
            break;
        if (error != EINTR && juce::Time::getMillisecondCounter() >= deadline)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    lastProblem = "another process holds it";
    ::close (fd);
    return false;
}

void SettingsFileLock::exit()
{
    // Closing the only descriptor of the description drops its lock.
    if (descriptor >= 0)
        ::close (descriptor);
    descriptor = -1;
}

bool FileStamp::operator== (const FileStamp& other) const
{
    return std::tie (exists, device, inode, size, modifiedNs, changedNs)
        == std::tie (other.exists, other.device, other.inode, other.size, other.modifiedNs, other.changedNs);
}

FileStamp stampOf (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    FileStamp stamp;
    stamp.exists = true;
    stamp.device = (juce::uint64) info.st_dev;
    stamp.inode = (juce::uint64) info.st_ino;
    stamp.size = (juce::int64) info.st_size;
    stamp.modifiedNs = nanoseconds (modificationTimeOf (info));
    stamp.changedNs = nanoseconds (changeTimeOf (info));
    return stamp;
}
} // namespace plexa::ui::detail

#include "SettingsFileOnDisk.h"

#include "XmlPreScan.h"
#include "presets/AtomicFileWriter.h"
#include "presets/FilePaths.h"
#include "presets/RegularFileReader.h"
#include "presets/platform/FileStatus.h"
#include "presets/platform/LockFile.h"

#include <algorithm>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace plexa::ui::detail
{
namespace
{
using Outcome = SettingsFileContent::Outcome;

namespace fs = kalder::presets::platform;

std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

// A properties document is a root and one element per key, two attributes each, three deep at most when a
// value is itself XML.
constexpr XmlLimits settingsMarkup { 2048, 4096, 16 };

bool nameIsTaken (const juce::File& file) { return fs::statusOf (pathOf (file), false).kind != fs::FileKind::missing; }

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
        const auto path = pathOf (entry.getFile());
        const auto status = fs::statusOf (path, false);
        if (status.kind != fs::FileKind::regular && status.kind != fs::FileKind::link)
            continue;
        asides.push_back ({ path, status.changedNs });
    }

    if ((int) asides.size() <= keptSetAsideFiles)
        return;

    std::sort (asides.begin(), asides.end(), [] (const Aside& a, const Aside& b) { return a.setAsideNs > b.setAsideNs; });
    for (auto it = asides.begin() + keptSetAsideFiles; it != asides.end(); ++it)
        fs::removeFile (it->path);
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
    const auto status = kalder::presets::readRegularFile (pathOf (file), (std::size_t) largestSettingsFile, bytes);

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

        // A rename moves a link or a FIFO itself, never what it points at.
        const auto moved = fs::renamePath (pathOf (file), pathOf (aside));
        if (moved == fs::ChangeOutcome::done)
        {
            keepNewestSetAsideFiles (file);
            return true;
        }

        return moved == fs::ChangeOutcome::missing;
    }

    return false;
}

bool writeSettingsFile (const juce::File& file, const juce::XmlElement& document)
{
    auto target = pathOf (file);
    if (fs::statusOf (target, false).kind == fs::FileKind::link)
    {
        std::string resolved;
        if (! fs::resolveLinks (target, resolved) || ! kalder::presets::isRegularFile (resolved))
            return false;
        target = resolved;
    }
    return kalder::presets::writeTextFileAtomic (target, document.toString().toStdString());
}

//==============================================================================
SettingsFileLock::SettingsFileLock (const juce::File& settingsFile)
    : path (settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock")), file (std::make_unique<fs::LockFile>())
{
}

SettingsFileLock::~SettingsFileLock() { exit(); }

bool SettingsFileLock::enter (int timeoutMs)
{
    jassert (! file->isOpen()); // not re-entrant: the shared file's own lock keeps threads apart
    lastProblem = {};
    path.getParentDirectory().createDirectory();

    std::string problem;
    if (! file->open (pathOf (path), problem))
    {
        lastProblem = juce::String::fromUTF8 (problem.c_str());
        return false;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        const auto attempt = file->tryLock();
        if (attempt == fs::LockFile::Attempt::held)
            return true;
        if (attempt == fs::LockFile::Attempt::failed)
            break;
        if (attempt == fs::LockFile::Attempt::busy && juce::Time::getMillisecondCounter() >= deadline)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    lastProblem = "another process holds it";
    file->close();
    return false;
}

void SettingsFileLock::exit() { file->close(); }

bool FileStamp::operator== (const FileStamp& other) const
{
    return std::tie (exists, volume, fileId, size, modifiedNs, changedNs)
        == std::tie (other.exists, other.volume, other.fileId, other.size, other.modifiedNs, other.changedNs);
}

FileStamp stampOf (const juce::File& file)
{
    const auto status = fs::statusOf (pathOf (file), true);
    if (status.kind == fs::FileKind::missing)
        return {};

    FileStamp stamp;
    stamp.exists = true;
    stamp.volume = status.volume;
    stamp.fileId = status.fileId;
    stamp.size = status.size;
    stamp.modifiedNs = status.modifiedNs;
    stamp.changedNs = status.changedNs;
    return stamp;
}
} // namespace plexa::ui::detail

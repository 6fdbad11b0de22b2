#include "SettingsFileOnDisk.h"

#include "XmlPreScan.h"
#include "presets/RegularFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <tuple>

namespace plexa::ui::detail
{
namespace
{
using Outcome = SettingsFileContent::Outcome;

// A properties document is a root and one element per key, two attributes each, three deep at most when a
// value is itself XML.
constexpr XmlLimits settingsMarkup { 2048, 4096, 16 };

bool nameIsTaken (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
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
            return true;

        return errno == ENOENT;
    }

    return false;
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

   #if JUCE_MAC || JUCE_IOS
    const auto& modified = info.st_mtimespec;
    const auto& changed = info.st_ctimespec;
   #else
    const auto& modified = info.st_mtim;
    const auto& changed = info.st_ctim;
   #endif

    FileStamp stamp;
    stamp.exists = true;
    stamp.device = (juce::uint64) info.st_dev;
    stamp.inode = (juce::uint64) info.st_ino;
    stamp.size = (juce::int64) info.st_size;
    stamp.modifiedNs = (juce::int64) modified.tv_sec * 1000000000 + modified.tv_nsec;
    stamp.changedNs = (juce::int64) changed.tv_sec * 1000000000 + changed.tv_nsec;
    return stamp;
}
} // namespace plexa::ui::detail

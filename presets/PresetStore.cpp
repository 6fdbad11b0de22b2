#include "presets/PresetStore.h"

#include "presets/AsciiCase.h"
#include "presets/AtomicFileWriter.h"
#include "presets/FilePaths.h"
#include "presets/HeaderCache.h"
#include "presets/PresetFileNames.h"
#include "presets/PresetFormat.h"
#include "presets/PresetLimits.h"
#include "presets/PresetName.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"
#include "presets/RegularFileReader.h"
#include "presets/platform/FileStatus.h"
#include "presets/platform/FolderLock.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

namespace kalder::presets
{
namespace
{
PresetResult notOwned() { return PresetResult::failure (kNotOwned, "That is not one of this plugin's presets."); }

PresetResult changedOnDisk()
{
    return PresetResult::failure (kChangedOnDisk, "That preset has changed since the menu was opened. Open the menu again.");
}

PresetResult alreadyExists (const std::string& name)
{
    return PresetResult::failure (kAlreadyExists, "A preset called \"" + name + "\" already exists.");
}

// The names in a folder, through the file system library so Windows lists
// them in UTF-16 and hands them on as UTF-8. Errors end the listing quietly.
class FolderReader
{
public:
    explicit FolderReader (const std::string& folder)
    {
        try
        {
            entries = std::filesystem::directory_iterator (std::filesystem::u8path (folder),
                                                           std::filesystem::directory_options::skip_permission_denied, error);
        }
        catch (const std::exception&)
        {
            entries = {};
        }
        if (error)
            entries = {};
    }

    // The next entry's file name ("." and ".." are never listed); false at the
    // end or when the folder could not be opened. A name that cannot be told
    // in UTF-8 (Windows: a lone surrogate) is passed over.
    bool next (std::string& fileName)
    {
        for (;;)
        {
            if (started)
                entries.increment (error);
            started = true;
            if (error || entries == std::filesystem::directory_iterator())
                return false;
            try
            {
                fileName = entries->path().filename().u8string();
                return true;
            }
            catch (const std::exception&)
            {
            }
        }
    }

private:
    std::filesystem::directory_iterator entries;
    std::error_code error;
    bool started = false;
};

// Product and name from the head of a file, or false when it is not a preset.
std::string headerNameOr (const std::string& path, const std::string& fallback)
{
    std::string product, name;
    return Store::readHeader (path, product, name) ? name : fallback;
}

bool hasDotDotComponent (const std::string& path)
{
    std::size_t start = 0;
    while (start <= path.size())
    {
        const auto end = std::min (path.find_first_of ("/\\", start), path.size());
        if (path.compare (start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Locks the store's folders, always in the store's order so two operations
// never wait for each other crosswise. Only the first folder is created: it
// is where a new preset goes; a missing folder holds nothing to collide with.
std::vector<std::unique_ptr<platform::FolderLock>> lockFolders (const std::vector<std::string>& directories, bool createFirst)
{
    std::vector<std::unique_ptr<platform::FolderLock>> locks;
    for (std::size_t i = 0; i < directories.size(); ++i)
    {
        std::string folder;
        if (! detail::toFsPath (directories[i], folder))
            continue;
        const bool create = createFirst && i == 0;
        if (create || isDirectory (folder))
            locks.push_back (std::make_unique<platform::FolderLock> (folder, create));
    }
    return locks;
}

bool byDisplayOrder (const Entry& a, const Entry& b)
{
    const auto lowerA = lowerAscii (a.name), lowerB = lowerAscii (b.name);
    return lowerA != lowerB ? lowerA < lowerB : a.name < b.name;
}
} // namespace

bool Store::readPrefix (const std::string& path, std::size_t limit, std::string& out)
{
    return readRegularFilePrefix (path, limit, out) == FileReadStatus::ok && ! out.empty();
}

bool Store::readHeader (const std::string& path, std::string& product, std::string& name)
{
    std::string prefix;
    if (! readPrefix (path, kHeaderPrefixBytes, prefix))
        return false;
    std::size_t pos = 0;
    return detail::parseHeaderLines (prefix.data(), prefix.size(), pos, product, name).ok();
}

std::vector<Entry> Store::list() const
{
    return listWith (readHeader);
}

std::vector<Entry> Store::list (HeaderCache& cache) const
{
    cache.beginListing();
    auto entries = listWith ([&cache] (const std::string& path, std::string& product, std::string& name)
                             { return cache.header (path, product, name); });
    cache.endListing();
    return entries;
}

template <typename ReadHeader>
std::vector<Entry> Store::listWith (ReadHeader&& readHeader) const
{
    std::vector<Entry> entries;
    std::set<std::string> seenNames;

    for (const auto& folderText : directories)
    {
        std::string folder;
        if (! detail::toFsPath (folderText, folder))
            continue;

        FolderReader reader (folder);
        std::string fileName;
        while (reader.next (fileName))
        {
            std::string path, fileProduct, name;
            if (! hasPresetExtension (fileName) || ! detail::childPath (folder, fileName, path)
                || ! readHeader (path, fileProduct, name) || fileProduct != product
                || ! seenNames.insert (lowerAscii (name)).second)
                continue;

            entries.push_back ({ name, detail::fromFsPath (path) });
            if (entries.size() >= kMaxListedPresets)
                break;
        }
        if (entries.size() >= kMaxListedPresets)
            break;
    }

    std::sort (entries.begin(), entries.end(), byDisplayOrder);
    return entries;
}

// A preset of this name in one folder: its own file name first, then a file
// whose name differs only in ASCII case, then a preset of this product whose
// header carries the name in other case (long names are shortened with a hash
// of the exact name, so their file names differ in more than case).
bool Store::findInFolder (const std::string& folder, const std::string& normalizedName, Entry& out) const
{
    const auto fileName = fileNameFor (normalizedName);
    std::string path;
    if (! detail::childPath (folder, fileName, path))
        return false;
    if (isRegularFile (path))
    {
        // A case-insensitive volume finds "foo" under "FOO": the preset keeps its own file name.
        out = { headerNameOr (path, normalizedName), detail::fromFsPath (platform::spelledOnDisk (path)) };
        return true;
    }

    std::string headerMatch;
    FolderReader reader (folder);
    std::string entryName;
    while (reader.next (entryName))
    {
        std::string candidate, fileProduct, name;
        if (! hasPresetExtension (entryName) || ! detail::childPath (folder, entryName, candidate))
            continue;
        if (equalsIgnoringAsciiCase (entryName, fileName) && isRegularFile (candidate))
        {
            out = { headerNameOr (candidate, normalizedName), detail::fromFsPath (candidate) };
            return true;
        }
        if (headerMatch.empty() && readHeader (candidate, fileProduct, name)
            && fileProduct == product && equalsIgnoringAsciiCase (name, normalizedName))
            headerMatch = candidate;
    }

    if (headerMatch.empty())
        return false;
    out = { headerNameOr (headerMatch, normalizedName), detail::fromFsPath (headerMatch) };
    return true;
}

bool Store::existingFor (const std::string& name, Entry& out) const
{
    std::string normalized;
    if (! validateName (name, normalized).ok())
        return false;

    for (const auto& folderText : directories)
    {
        std::string folder;
        if (detail::toFsPath (folderText, folder) && findInFolder (folder, normalized, out))
            return true;
    }
    return false;
}

bool Store::isInPresetFolder (const std::string& pathText) const
{
    std::string path;
    if (pathText.empty() || hasDotDotComponent (pathText) || ! detail::toFsPath (pathText, path))
        return false;

    const auto fileName = fileNameOf (path);
    if (fileName.size() < kPresetExtension.size() + 1 || ! endsWithIgnoringAsciiCase (fileName, kPresetExtension))
        return false;

    const auto parent = lexicallyNormal (parentFolderOf (path));
    return std::any_of (directories.begin(), directories.end(), [&] (const std::string& folderText) {
        std::string folder;
        return detail::toFsPath (folderText, folder) && lexicallyNormal (folder) == parent;
    });
}

// Another instance may have saved, renamed or deleted presets since the entry
// was listed; its path may now hold another preset or nothing at all.
bool Store::stillHolds (const Entry& entry) const
{
    std::string fileProduct, name;
    return readHeader (entry.path, fileProduct, name) && fileProduct == product && name == entry.name;
}

bool Store::ownedFile (const std::string& pathText, std::string& out) const
{
    out.clear();
    if (! isInPresetFolder (pathText) || ! isRegularFile (pathText))
        return false;
    out = pathText;
    return true;
}

PresetResult Store::load (const std::string& pathText, Preset& out) const
{
    out = {};

    // Ownership is decided on the path alone, so a preset deleted since the
    // menu was built reports as missing rather than as a stranger's file.
    if (! isInPresetFolder (pathText))
        return notOwned();

    std::string bytes;
    switch (readRegularFile (pathText, kMaxFileBytes, bytes))
    {
        case FileReadStatus::ok:
            break;
        case FileReadStatus::notRegularFile:
            return PresetResult::failure (kFileMissing, "The preset file is missing.");
        case FileReadStatus::cannotRead:
            return PresetResult::failure (kReadFailed, "Could not read the preset.");
        case FileReadStatus::tooLarge:
            return PresetResult::failure (kTooLarge, "That file is too large to be a preset.");
    }

    return readPreset (bytes.data(), bytes.size(), product, out);
}

PresetResult Store::save (Preset preset, bool overwrite) const
{
    if (preset.product != product)
        return PresetResult::failure (kOtherProduct, "This preset belongs to a different plugin.");

    std::string normalized;
    if (auto nameCheck = validateName (preset.name, normalized); ! nameCheck.ok())
        return nameCheck;
    preset.name = normalized;

    std::string text;
    if (auto written = serialize (preset, text); ! written.ok())
        return written;

    if (directories.empty())
        return PresetResult::failure (kNoFolder, "Could not find a place to keep presets.");

    // Looking for the name in any case and creating its file are one step:
    // another process saving "Race 1" while this one saves "race 1" waits.
    const auto locks = lockFolders (directories, true);

    Entry existing;
    if (! overwrite && existingFor (normalized, existing))
        return alreadyExists (existing.name);

    for (const auto& folderText : directories)
    {
        std::string folder, target;
        if (! detail::toFsPath (folderText, folder) || ! detail::childPath (folder, fileNameFor (normalized), target))
            continue;

        // Replacing keeps the file that already holds this preset here, even
        // when its file name differs in case: a second file would be hidden.
        if (overwrite && findInFolder (folder, normalized, existing))
            target = existing.path;

        const auto outcome = writeTextFileAtomic (target, text, overwrite ? WriteMode::replaceExisting
                                                                          : WriteMode::keepExisting);
        if (outcome == WriteOutcome::written)
            return PresetResult::success();
        if (outcome == WriteOutcome::targetExists)
            return alreadyExists (headerNameOr (target, normalized));
    }

    return PresetResult::failure (kWriteFailed, "Could not write the preset. Check the presets folder and free space.");
}

PresetResult Store::rename (const Entry& entry, const std::string& newName) const
{
    Preset preset;
    if (auto loaded = load (entry.path, preset); ! loaded.ok())
        return loaded;

    std::string normalized;
    if (auto nameCheck = validateName (newName, normalized); ! nameCheck.ok())
        return nameCheck;

    std::string currentPath;
    if (! ownedFile (entry.path, currentPath))
        return notOwned();

    const auto locks = lockFolders (directories, false);
    if (! stillHolds (entry))
        return changedOnDisk();

    const auto newFileName = fileNameFor (normalized);
    const bool sameFileName = equalsIgnoringAsciiCase (newFileName, fileNameOf (currentPath));

    Entry existing;
    if (! sameFileName && existingFor (normalized, existing) && ! isSameFile (existing.path, currentPath))
        return alreadyExists (existing.name);

    preset.name = normalized;
    std::string text;
    if (auto written = serialize (preset, text); ! written.ok())
        return written;

    std::string newPath;
    if (! detail::childPath (parentFolderOf (currentPath), newFileName, newPath))
        return PresetResult::failure (kBadName, "That name cannot be used as a file name.");

    // On a case-insensitive volume the new name can reach the very file being
    // renamed; then it is rewritten where it is and nothing is removed.
    const bool inPlace = sameFileName || isSameFile (newPath, currentPath);
    const auto outcome = inPlace ? writeTextFileAtomic (currentPath, text, WriteMode::replaceExisting)
                                 : writeTextFileAtomic (newPath, text, WriteMode::keepExisting);
    if (outcome == WriteOutcome::targetExists)
        return alreadyExists (headerNameOr (newPath, normalized));
    if (outcome != WriteOutcome::written)
        return PresetResult::failure (kWriteFailed, "Could not rename the preset.");

    if (! inPlace && ! isSameFile (newPath, currentPath) && platform::removeFile (currentPath) == platform::ChangeOutcome::failed)
    {
        // Both files would hold the preset: take the new one back, so the
        // user keeps exactly one preset and learns the rename did not happen.
        platform::removeFile (newPath);
        return PresetResult::failure (kWriteFailed, "Could not rename the preset. The old file could not be removed.");
    }
    return PresetResult::success();
}

PresetResult Store::remove (const Entry& entry) const
{
    std::string path;
    if (! ownedFile (entry.path, path))
        return notOwned();

    const auto locks = lockFolders (directories, false);
    if (! stillHolds (entry))
        return changedOnDisk();
    if (platform::removeFile (path) != platform::ChangeOutcome::done)
        return PresetResult::failure (kWriteFailed, "Could not delete the preset.");
    return PresetResult::success();
}

} // namespace kalder::presets

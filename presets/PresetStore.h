#pragma once

#include "presets/Preset.h"
#include "presets/PresetResult.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kalder::presets
{

class HeaderCache;

// One listed preset: the display name from the file's header and the file's
// full path (UTF-8).
struct Entry
{
    std::string name;
    std::string path;
};

// The file side of a product's user presets, over a list of folders in
// priority order. A Store holds no cache: every call looks at the disk, so it
// can be built afresh for each operation.
//
// Names that differ only in ASCII case are one preset: listing shows one of
// them, and saving or renaming onto such a name counts as "already exists"
// even on a case-sensitive file system.
struct Store
{
    std::string product;
    std::vector<std::string> directories;

    // This product's presets, sorted by name without regard to ASCII case.
    // Reads only the header of each file named like a preset and stops at 1000
    // presets; other directory entries cost nothing but their names.
    std::vector<Entry> list() const;

    // The same, with the headers read through cache: only files new or changed
    // since its last listing, and no more than its budget of them. A file it
    // had no reads left for is left out of this listing and read in a later one.
    std::vector<Entry> list (HeaderCache& cache) const;

    // The product and name in the header of a preset file.
    static bool readHeader (const std::string& path, std::string& product, std::string& name);

    // Whether a preset of this name already has a file in any folder.
    bool existingFor (const std::string& name, Entry& out) const;

    // Whether the path names an existing preset file directly inside one of
    // the folders; out is the path to use.
    bool ownedFile (const std::string& pathText, std::string& out) const;

    // Reads and checks one preset file of this product. Only a success fills out.
    PresetResult load (const std::string& pathText, Preset& out) const;

    // The first bytes of a regular file; false when there are none to read.
    static bool readPrefix (const std::string& path, std::size_t limit, std::string& out);

    // Stores a preset under its (trimmed) name in the first folder that takes
    // it. Without overwrite an existing preset of that name is never replaced;
    // with overwrite a file of that name in the same folder is replaced in place.
    PresetResult save (Preset preset, bool overwrite) const;

    // Gives a preset a new name, keeping its settings. A change of letter case
    // alone rewrites the same file. Rename and remove act only while the file
    // still holds the entry's preset: a list read earlier may be out of date.
    PresetResult rename (const Entry& entry, const std::string& newName) const;

    PresetResult remove (const Entry& entry) const;

private:
    template <typename ReadHeader>
    std::vector<Entry> listWith (ReadHeader&& readHeader) const;
    bool findInFolder (const std::string& folder, const std::string& normalizedName, Entry& out) const;
    bool isInPresetFolder (const std::string& pathText) const;
    bool stillHolds (const Entry& entry) const;
};

} // namespace kalder::presets

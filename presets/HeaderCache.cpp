/*
 * Caches preset headers per path between listings. Each listing gets a number and a fresh read
 * budget. header reuses an entry whose file status is unchanged, or spends one read to refresh it.
 * endListing drops entries that the current listing never touched.
 */
#include "presets/HeaderCache.h"

#include "presets/PresetStore.h"

namespace kalder::presets
{
namespace
{
bool sameFile (const platform::FileStatus& a, const platform::FileStatus& b)
{
    // Size and both times are compared as well, so a file rewritten in place is read again.
    return a.kind == b.kind && a.volume == b.volume && a.fileId == b.fileId && a.size == b.size
        && a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}
} // namespace

void HeaderCache::beginListing()
{
    ++listing;
    readsLeft = budget;
    ranOut = false;
}

void HeaderCache::endListing()
{
    for (auto it = known.begin(); it != known.end();)
        it = it->second.listing == listing ? std::next (it) : known.erase (it);
}

bool HeaderCache::header (const std::string& path, std::string& product, std::string& name)
{
    const auto status = platform::statusOf (path, true);
    auto found = known.find (path);

    if (found == known.end() || ! sameFile (found->second.status, status))
    {
        if (readsLeft <= 0)
        {
            // The file counts as headerless for now; a later listing with budget left reads it.
            ranOut = true;
            return false;
        }

        --readsLeft;
        Known read;
        read.status = status;
        // Failed reads are cached too, so they cost nothing until the file's status changes.
        read.hasHeader = status.kind == platform::FileKind::regular && Store::readHeader (path, read.product, read.name);
        found = known.insert_or_assign (path, std::move (read)).first;
    }

    auto& file = found->second;
    file.listing = listing;
    product = file.product;
    name = file.name;
    return file.hasHeader;
}

} // namespace kalder::presets

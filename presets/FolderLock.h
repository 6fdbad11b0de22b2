#pragma once

#include <string>

namespace kalder::presets
{

// An exclusive advisory lock on a preset folder (flock on the folder itself,
// so no lock file shows up among the presets), held from construction to
// destruction. Every store operation that checks for a name and then creates
// a file holds it across both steps, so two processes or threads saving
// "Race 1" and "race 1" at once cannot both succeed. A folder that cannot be
// opened is not locked; the operation then fails on its own when it writes.
class FolderLock
{
public:
    // Creates the folder first when createFolder is set.
    FolderLock (const std::string& folder, bool createFolder);
    ~FolderLock();

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

    bool isLocked() const noexcept { return fd >= 0; }

private:
    int fd = -1;
};

} // namespace kalder::presets

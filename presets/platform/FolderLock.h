#pragma once

#include <cstdint>
#include <string>

namespace kalder::presets::platform
{

// An exclusive lock on a preset folder, held from construction to destruction
// by the constructing thread and dropped by the system if the process dies;
// no lock file shows up among the presets. Every store operation that checks
// for a name and then creates a file holds it across both steps, so two
// processes or threads saving "Race 1" and "race 1" at once cannot both
// succeed. A folder that cannot be opened is not locked; the operation then
// fails on its own when it writes.
//
// POSIX: flock on the folder itself, waited for as long as it takes.
// Windows: a named mutex of the user's session, named after the folder's
// volume and file index; waited for ten seconds, after which the caller goes
// on unlocked, as on a file system without locks. It does not reach other
// sessions or other machines sharing the folder.
class FolderLock
{
public:
    // Creates the folder first when createFolder is set.
    FolderLock (const std::string& folder, bool createFolder);
    ~FolderLock();

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

    bool isLocked() const noexcept { return handle != -1; }

private:
    std::intptr_t handle = -1;
};

} // namespace kalder::presets::platform

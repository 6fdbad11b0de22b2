/*
 * Stages the text in a synced temporary file beside the target, then moves it into place by the
 * chosen mode and, only once written, syncs the folder.
 */
#include "presets/AtomicFileWriter.h"

#include "presets/FilePaths.h"
#include "presets/platform/AtomicFileWrite.h"

namespace kalder::presets
{

WriteOutcome writeTextFileAtomic (const std::string& path, const std::string& text, WriteMode mode)
{
    std::string target;
    if (! detail::toFsPath (path, target))
        return WriteOutcome::failed;

    const auto folder = parentFolderOf (target);
    createFolders (folder);

    platform::AtomicTempFile temp (target);
    if (! temp.isOpen() || ! temp.writeAndClose (text))
        return WriteOutcome::failed;

    const auto outcome = mode == WriteMode::keepExisting ? platform::moveIntoPlaceKeepingExisting (temp, target)
                                                         : platform::moveIntoPlaceReplacing (temp, target);
    // Syncing the folder only after a successful move makes the rename itself durable;
    // targetExists and failed skip it.
    if (outcome == WriteOutcome::written)
        platform::syncFolder (folder);
    return outcome;
}

} // namespace kalder::presets

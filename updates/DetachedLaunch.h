#pragma once

#include <string>

namespace kalder::updates
{
/** Starts `program`, found along PATH (absolute folders only), with `argument` as its one argument, and lets
    it go. It is started through an intermediate process that exits at once, so it belongs to the system from
    then on: nothing of ours waits for it or has to reap it, however long it runs. No shell is involved: the
    argument reaches the program exactly as given. The program inherits no file descriptor but standard output
    and error (standard input reads nothing), the default signal handling and a session of its own.
    Returns false when the program was not found or could not be started. POSIX systems only. */
bool launchDetached (const char* program, const std::string& argument);
} // namespace kalder::updates

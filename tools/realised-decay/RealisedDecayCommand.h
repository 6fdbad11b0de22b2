#pragma once

// nimb-realised-decay's command line: what the display's realised decay shows for a file played
// through the plug-in, beside the node decays of the same settings' impulse responses; and the
// surveys of the measure (the noise-burst grid, the demo phrase, the program kinds).

#include <ostream>
#include <string>
#include <vector>

namespace nimb::realised
{
std::string usage();

/** The whole command with its arguments (without the program's name). Results go to `out` or
    to the file named by -o; messages to `err`. Returns the exit code: 0, 1 for a request that
    cannot be met (a file that cannot be read or written), 2 for arguments it does not take. */
int runCommandLine (const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
} // namespace nimb::realised

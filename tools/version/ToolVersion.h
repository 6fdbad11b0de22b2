#pragma once

#include <cstring>
#include <iostream>

// Every tool answers --version with its name and the build's version, the one
// the plug-ins, the LV2 description and the package carry, and does nothing else.
namespace nimb::tools
{
inline bool answeredVersion (int argc, char* argv[], const char* tool)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--version") == 0)
        {
            std::cout << tool << " " << NIMB_BUILD_VERSION << std::endl;
            return true;
        }
    }
    return false;
}
} // namespace nimb::tools

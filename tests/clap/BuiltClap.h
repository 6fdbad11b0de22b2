#pragma once

#include "clap/ClapHost.h"

#include <cstdlib>

namespace nimb::test
{
// The .clap under test: the built one (NIMB_CLAP_MODULE), or another named in
// NIMB_CLAP_UNDER_TEST, such as one installed from the package. Loaded once.
inline ClapModule& builtClap()
{
    static ClapModule module ([] {
        const char* chosen = std::getenv ("NIMB_CLAP_UNDER_TEST");
        return std::string (chosen != nullptr && *chosen != '\0' ? chosen : NIMB_CLAP_MODULE);
    }());
    return module;
}
} // namespace nimb::test

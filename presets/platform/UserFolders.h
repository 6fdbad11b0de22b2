#pragma once

#include <string>

namespace kalder::presets::platform
{

// The account's home folder from the user database (POSIX); empty where there
// is none or it is not an absolute path.
std::string accountHomeDirectory();

// An environment variable as UTF-8 text; empty when unset.
std::string environmentValue (const char* name);

// The user's roaming application-data folder (Windows: FOLDERID_RoamingAppData,
// else %APPDATA%); empty elsewhere or when neither gives an absolute path.
std::string applicationDataDirectory();

} // namespace kalder::presets::platform

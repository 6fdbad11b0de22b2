#pragma once

#include <string>
#include <vector>

namespace kalder::presets
{

// Where the current user's presets of a product live. Environment values are
// used only when they are absolute paths: a relative HOME or XDG_DATA_HOME
// would make the folder depend on the host's working directory.
struct FolderEnvironment
{
    std::string accountHome; // from the user database
    std::string home;        // HOME
    std::string xdgDataHome; // XDG_DATA_HOME
    std::string appData {};  // Windows: the roaming application-data folder
};

FolderEnvironment currentFolderEnvironment();

// The product name becomes a folder name, so it must be a safe one on every
// desktop system.
bool isUsableProductFolderName (const std::string& productName);

// The preset folders in priority order for a product, or an empty list when
// the product name cannot be a folder name or there is no usable home.
//  - macOS: <home>/Library/Application Support/Kalder Audio/Presets/<product>
//    for the account's home and, when it differs, HOME (a sandboxed host
//    points HOME into its container).
//  - Windows: <application data>\Kalder Audio\Presets\<product>.
//  - Other POSIX systems: <data home>/Kalder Audio/Presets/<product>, the data
//    home being XDG_DATA_HOME, else <home>/.local/share with HOME, else the
//    account's home.
std::vector<std::string> userPresetDirectoriesFor (const std::string& productName, const FolderEnvironment& environment);

std::vector<std::string> defaultUserPresetDirectories (const std::string& productName);

} // namespace kalder::presets

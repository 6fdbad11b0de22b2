#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kalder::presets
{

// One user preset as it lives in a preset file. Strings are byte strings;
// the name is UTF-8. Parameters and extras keep the order of the file.
struct Preset
{
    std::string product;
    std::string name;
    std::vector<std::pair<std::string, float>> params;
    std::vector<std::pair<std::string, std::string>> extras;

    bool operator== (const Preset& other) const
    {
        return product == other.product && name == other.name && params == other.params && extras == other.extras;
    }
    bool operator!= (const Preset& other) const { return ! (*this == other); }
};

} // namespace kalder::presets

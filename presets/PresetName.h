#pragma once

#include "presets/PresetResult.h"

#include <string>

namespace kalder::presets
{

// Checks a preset name as typed and produces the form that is stored: spaces
// trimmed from both ends. Writer, reader and store all apply the same rules.
PresetResult validateName (const std::string& raw, std::string& normalized);

} // namespace kalder::presets

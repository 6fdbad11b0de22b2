#pragma once

#include "presets/Preset.h"
#include "presets/PresetResult.h"

#include <string>

namespace kalder::presets
{

// Builds the file text of a preset. The output is the same bytes on every
// platform (no locale, no float formatting). On any failure out is left empty.
PresetResult serialize (const Preset& preset, std::string& out);

} // namespace kalder::presets

#pragma once

#include "presets/Preset.h"
#include "presets/PresetResult.h"

#include <cstddef>
#include <string_view>

namespace kalder::presets
{

// Checks a whole preset file held in memory and parses it in one forward pass.
// The file must belong to expectedProduct. Only a success fills out; any
// failure leaves it empty, so a caller never sees a partly read preset.
PresetResult readPreset (const char* text, std::size_t size, std::string_view expectedProduct, Preset& out);

} // namespace kalder::presets

#pragma once

#include <string>
#include <string_view>

namespace kalder::presets
{

inline constexpr std::string_view kPresetExtension = ".kdpreset";

// The file name (without extension) that stores a preset of this name. The
// result is safe on every desktop file system: no path separators or
// characters some systems refuse, no leading dot (hidden file), no trailing
// dot or space, no reserved device name, and at most 96 bytes. Names cut to
// fit keep a hash of the whole name, so long names stay distinct.
std::string fileStemFor (const std::string& name);

inline std::string fileNameFor (const std::string& name) { return fileStemFor (name) + std::string (kPresetExtension); }

// Whether a directory entry's name looks like a preset file: something before
// the extension, which is matched without regard to ASCII case.
bool hasPresetExtension (std::string_view fileName) noexcept;

} // namespace kalder::presets

#pragma once

#include <cstddef>

namespace kalder::presets
{

// Sizes and counts that writer, reader and store agree on. Files written with
// these limits stay small enough to read in one pass and list quickly.
inline constexpr int kFormatVersion = 1;
inline constexpr std::size_t kMaxProductBytes = 16;
inline constexpr std::size_t kMaxNameCodePoints = 64;
inline constexpr std::size_t kMaxParams = 4096;
inline constexpr std::size_t kMaxParamIdBytes = 128;
inline constexpr std::size_t kMaxExtras = 16;
inline constexpr std::size_t kMaxExtraKeyBytes = 64;
inline constexpr std::size_t kMaxExtraValueBytes = 524288;
inline constexpr std::size_t kMaxFileBytes = 1048576;
// The writer keeps room for the closing checksum line inside the file limit.
inline constexpr std::size_t kMaxBodyBytes = kMaxFileBytes - 32;

// The listing reads only this much of each file: enough for the three header lines.
inline constexpr std::size_t kHeaderPrefixBytes = 4096;
// The listing stops at this many presets. Only presets count: a folder full of
// other files must not hide the presets among them.
inline constexpr std::size_t kMaxListedPresets = 1000;

} // namespace kalder::presets

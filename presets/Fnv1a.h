#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalder::presets
{

// 64-bit FNV-1a: the checksum that closes every preset file and the hash that
// keeps shortened file names unique. The starting value is part of the file
// format and must never change.
inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

std::uint64_t fnv1a64 (const char* data, std::size_t size) noexcept;

inline std::uint64_t fnv1a64 (std::string_view text) noexcept { return fnv1a64 (text.data(), text.size()); }

} // namespace kalder::presets

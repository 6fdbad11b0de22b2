#pragma once

#include "presets/PresetResult.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalder::presets
{

// The ".kdpreset" text layout, shared by writer, reader and listing:
//
//   KALDER-PRESET 1
//   product <code>
//   name <name>
//   params <count>
//   p <id> <8 hex digits of the float's bits>      (count times)
//   extras <count>
//   x <key> <escaped value>                        (count times)
//   end <16 hex digits of the FNV-1a of everything above>
//
// Every line ends in a single line feed; the header comes first so that a
// listing can read product and name from a short prefix of the file.
namespace detail
{
inline constexpr std::string_view kMagic = "KALDER-PRESET ";
inline constexpr std::string_view kProductKey = "product ";
inline constexpr std::string_view kNameKey = "name ";
inline constexpr std::string_view kParamsKey = "params ";
inline constexpr std::string_view kParamKey = "p ";
inline constexpr std::string_view kExtrasKey = "extras ";
inline constexpr std::string_view kExtraKey = "x ";
inline constexpr std::string_view kEndKey = "end ";

bool isValidProduct (std::string_view product) noexcept;
bool isValidParameterId (std::string_view id) noexcept;
bool isValidExtraKey (std::string_view key) noexcept;

// From pos, finds the next line feed; line is the text before it and pos moves
// past it. Fails at the end of the text or when no line feed follows.
bool nextLine (const char* text, std::size_t size, std::size_t& pos, std::string_view& line) noexcept;

// Reads the version, product and name lines and leaves pos after the name line.
PresetResult parseHeaderLines (const char* text, std::size_t size, std::size_t& pos, std::string& product,
                               std::string& name);

// Fixed-width lower-case hexadecimal, most significant digit first.
void appendHex (std::string& out, std::uint64_t value, int digits);
bool parseLowerHex (std::string_view digits, std::uint64_t& value) noexcept;
} // namespace detail

} // namespace kalder::presets

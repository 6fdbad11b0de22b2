#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalder::presets
{

// Strict UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
// Decodes the sequence starting at data[0]; returns its length in bytes and
// stores the code point, or returns 0 when the bytes there are malformed
// (including a sequence cut short by the end of the data).
std::size_t decodeUtf8 (const char* data, std::size_t size, char32_t& codePoint) noexcept;

bool isValidUtf8 (std::string_view text) noexcept;

// The text with each byte that does not begin a well-formed character
// replaced by U+FFFD, the replacement character, as text viewers show them:
// one character for each such byte.
std::string withMalformedBytesReplaced (std::string_view text);

} // namespace kalder::presets

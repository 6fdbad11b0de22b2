#pragma once

#include <string>
#include <string_view>

namespace kalder::presets::detail
{

// Extra values may hold any bytes, but a preset line may not contain a line
// break, a carriage return or a zero byte. Escaping keeps them on one line;
// bytes of 0x80 and above pass through so UTF-8 text stays readable.
std::string escapeText (std::string_view value);

// The exact inverse of escapeText, and nothing more: any other escape, an
// upper-case hex digit or a trailing backslash fails, so each value has one
// spelling. Fails as soon as the result grows past the extra value limit.
bool unescapeText (std::string_view escaped, std::string& out);

} // namespace kalder::presets::detail

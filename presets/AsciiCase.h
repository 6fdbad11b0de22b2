#pragma once

#include <string>
#include <string_view>

namespace kalder::presets
{

// File names and preset names are compared without regard to ASCII case only;
// other letters are left alone, so the result never depends on the locale.
inline char toLowerAscii (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char> (c - 'A' + 'a') : c;
}

inline std::string lowerAscii (std::string_view text)
{
    std::string lowered (text);
    for (auto& c : lowered)
        c = toLowerAscii (c);
    return lowered;
}

inline bool equalsIgnoringAsciiCase (std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLowerAscii (a[i]) != toLowerAscii (b[i]))
            return false;
    return true;
}

inline bool endsWithIgnoringAsciiCase (std::string_view text, std::string_view suffix) noexcept
{
    return text.size() >= suffix.size() && equalsIgnoringAsciiCase (text.substr (text.size() - suffix.size()), suffix);
}

} // namespace kalder::presets

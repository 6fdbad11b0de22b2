/*
 * Turns arbitrary bytes into single-line text and back. escapeText writes backslash, line feed and
 * carriage return as two-character escapes, and other control bytes as \x with two lower-case hex
 * digits. unescapeText accepts exactly those spellings, so a round trip returns the original
 * bytes.
 */
#include "presets/EscapedText.h"

#include "presets/PresetLimits.h"

namespace kalder::presets::detail
{
namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";

int lowerHexValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

std::string escapeText (std::string_view value)
{
    std::string escaped;
    // The input size is only a lower bound, since each escape adds one or three bytes.
    escaped.reserve (value.size());
    for (const char c : value)
    {
        const auto byte = static_cast<unsigned char> (c);
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\\')
            escaped += "\\\\";
        else if (byte < 0x20 || byte == 0x7F)
        {
            escaped += "\\x";
            // High nibble, then low nibble: byte 0x1B gives "\x1b".
            escaped += kHexDigits[byte >> 4];
            escaped += kHexDigits[byte & 0x0F];
        }
        else
            escaped += c;
    }
    return escaped;
}

bool unescapeText (std::string_view escaped, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i)
    {
        if (escaped[i] != '\\')
            out += escaped[i];
        else if (i + 1 >= escaped.size())
            return false;
        else
        {
            // The pre-increment moves i onto the escape letter, which the check above guarantees
            // exists.
            const char kind = escaped[++i];
            if (kind == '\\')
                out += '\\';
            else if (kind == 'n')
                out += '\n';
            else if (kind == 'r')
                out += '\r';
            else if (kind == 'x' && i + 2 < escaped.size() && lowerHexValue (escaped[i + 1]) >= 0
                     && lowerHexValue (escaped[i + 2]) >= 0)
            {
                // Both digits are checked before either is used, so "\x4" at the end or "\x4G"
                // fails instead of reading past the text.
                out += static_cast<char> (lowerHexValue (escaped[i + 1]) * 16 + lowerHexValue (escaped[i + 2]));
                // Together with the loop's ++i, this skips both hex digits.
                i += 2;
            }
            else
                return false;
        }

        // The limit is checked after every byte, so an oversized value is rejected before it is
        // built whole.
        if (out.size() > kMaxExtraValueBytes)
            return false;
    }
    return true;
}

} // namespace kalder::presets::detail

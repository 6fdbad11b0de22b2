/*
 * Checks and repairs strict UTF-8. decodeUtf8 reads one sequence. It looks up the lead byte's
 * expected length, starting bits and allowed second-byte range, then folds in six bits from each
 * continuation byte. isValidUtf8 and withMalformedBytesReplaced both walk text with it, the first
 * stopping at the first failure and the second substituting U+FFFD one byte at a time.
 */
#include "presets/Utf8.h"

namespace kalder::presets
{
namespace
{
// Continuation bytes have the form 10xxxxxx.
bool isContinuation (unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

struct LeadRule
{
    std::size_t length;
    char32_t initialBits;
    // The second byte's range closes off overlong forms, surrogates and code
    // points past U+10FFFF, which all show up there first.
    unsigned char secondMin, secondMax;
};

// Bytes 80–C1 and F5–FF have no rule, so stray continuations, C0/C1 overlongs and leads past
// U+10FFFF are refused. Examples: E0 needs A0+ (E0 80 80 would be an overlong U+0000). ED stops at
// 9F (ED A0 80 is surrogate U+D800). F4 stops at 8F (F4 90 80 80 is U+110000).
bool ruleFor (unsigned char lead, LeadRule& rule) noexcept
{
    if (lead >= 0xC2 && lead <= 0xDF) rule = { 2, char32_t (lead & 0x1F), 0x80, 0xBF };
    else if (lead == 0xE0)            rule = { 3, char32_t (lead & 0x0F), 0xA0, 0xBF };
    else if (lead == 0xED)            rule = { 3, char32_t (lead & 0x0F), 0x80, 0x9F };
    else if (lead >= 0xE1 && lead <= 0xEF) rule = { 3, char32_t (lead & 0x0F), 0x80, 0xBF };
    else if (lead == 0xF0)            rule = { 4, char32_t (lead & 0x07), 0x90, 0xBF };
    else if (lead >= 0xF1 && lead <= 0xF3) rule = { 4, char32_t (lead & 0x07), 0x80, 0xBF };
    else if (lead == 0xF4)            rule = { 4, char32_t (lead & 0x07), 0x80, 0x8F };
    else return false;
    return true;
}
} // namespace

std::size_t decodeUtf8 (const char* data, std::size_t size, char32_t& codePoint) noexcept
{
    if (size == 0)
        return 0;

    const auto lead = static_cast<unsigned char> (data[0]);
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }

    LeadRule rule {};
    // Length is checked before data[1] is read, so a sequence cut off by the end returns 0 without
    // reading past size.
    if (! ruleFor (lead, rule) || size < rule.length)
        return 0;

    const auto second = static_cast<unsigned char> (data[1]);
    if (second < rule.secondMin || second > rule.secondMax)
        return 0;

    // Worked example E2 82 AC: start 0x2, then (0x2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC,
    // the euro sign, length 3.
    char32_t value = rule.initialBits;
    for (std::size_t i = 1; i < rule.length; ++i)
    {
        const auto byte = static_cast<unsigned char> (data[i]);
        if (! isContinuation (byte))
            return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    codePoint = value;
    return rule.length;
}

bool isValidUtf8 (std::string_view text) noexcept
{
    for (std::size_t pos = 0; pos < text.size();)
    {
        char32_t codePoint = 0;
        const auto length = decodeUtf8 (text.data() + pos, text.size() - pos, codePoint);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::string withMalformedBytesReplaced (std::string_view text)
{
    std::string replaced;
    for (std::size_t pos = 0; pos < text.size();)
    {
        char32_t codePoint = 0;
        const auto length = decodeUtf8 (text.data() + pos, text.size() - pos, codePoint);
        // Only one byte is skipped, so a cut sequence is replaced byte by byte. Example: E2 82 41
        // becomes two U+FFFD followed by "A".
        if (length == 0)
        {
            replaced += "\xEF\xBF\xBD";
            ++pos;
            continue;
        }
        replaced.append (text, pos, length);
        pos += length;
    }
    return replaced;
}

} // namespace kalder::presets

/*
 * Checks a typed preset name and, only when it passes, hands back the trimmed form that is stored.
 * The checks run in a fixed order: valid UTF-8 first, then trimming, then a per-character scan, a
 * length limit counted in code points and a ban on names made only of full stops. Because trimming
 * happens before counting, spaces at either end never count toward the 64-character limit.
 */
#include "presets/PresetName.h"

#include "presets/PresetLimits.h"
#include "presets/Utf8.h"

namespace kalder::presets
{
namespace
{
// Control characters, and the invisible marks that reorder or split text:
// a name holding them could look like another name in the menu.
bool isForbiddenInName (char32_t c) noexcept
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
           || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

std::string trimSpaces (const std::string& text)
{
    const auto first = text.find_first_not_of (' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of (' ');
    // Only ASCII spaces are trimmed: "  Lead " gives first 2 and last 5, so the result is "Lead".
    return text.substr (first, last - first + 1);
}

bool isOnlyFullStops (const std::string& text) { return text.find_first_not_of ('.') == std::string::npos; }
} // namespace

PresetResult validateName (const std::string& raw, std::string& normalized)
{
    // Cleared first so that any failure leaves normalized empty.
    normalized.clear();

    if (! isValidUtf8 (raw))
        return PresetResult::failure (kBadName, "That name is not valid text.");

    const auto trimmed = trimSpaces (raw);
    if (trimmed.empty())
        return PresetResult::failure (kBadName, "A preset needs a name.");

    std::size_t codePoints = 0;
    for (std::size_t pos = 0; pos < trimmed.size(); ++codePoints)
    {
        char32_t c = 0;
        // pos moves by the byte length of each character, so the count is of characters and not
        // bytes: "é" takes two bytes but counts once.
        pos += decodeUtf8 (trimmed.data() + pos, trimmed.size() - pos, c);
        if (isForbiddenInName (c))
            return PresetResult::failure (kBadName, "Preset names cannot contain control characters.");
    }

    if (codePoints > kMaxNameCodePoints)
        return PresetResult::failure (kBadName, "Preset names can be up to 64 characters.");

    // Rejects ".", ".." and similar names; a name that mixes full stops with other characters
    // passes.
    if (isOnlyFullStops (trimmed))
        return PresetResult::failure (kBadName, "Please use letters or numbers in the name.");

    normalized = trimmed;
    return PresetResult::success();
}

} // namespace kalder::presets

/*
 * Checks and parses a whole preset file held in memory, in one forward pass that follows the order
 * the file is laid out in. A size and forbidden-byte check comes first, then the header, the
 * product match, the parameter lines, the extras lines and finally the end line with its checksum.
 * Each stage advances the shared pos and any failure returns at once. The Preset is built locally
 * and moved into out only after every stage has passed.
 */
#include "presets/PresetReader.h"

#include "presets/EscapedText.h"
#include "presets/Fnv1a.h"
#include "presets/PresetFormat.h"
#include "presets/PresetLimits.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace kalder::presets
{
namespace
{
PresetResult damaged() { return PresetResult::failure (kMalformed, "The preset file is damaged."); }

bool hasForbiddenByte (const char* text, std::size_t size) noexcept
{
    // NUL and CR are banned throughout, so a file whose line endings were converted to CR LF reads
    // as damaged.
    return size > 0 && (std::memchr (text, '\0', size) != nullptr || std::memchr (text, '\r', size) != nullptr);
}

// "params 12", "extras 0": a keyword, then at least one decimal digit (leading
// zeros allowed) up to the end of a line of at most 13 bytes.
bool parseCountLine (std::string_view line, std::string_view key, std::size_t limit, std::size_t& count) noexcept
{
    // Both keywords are 7 bytes, so at most 6 digits fit in 13 bytes and the count cannot
    // overflow. "params 4097" fails the limit; "params 0004096" is too long.
    if (line.size() < key.size() + 1 || line.size() > 13 || line.substr (0, key.size()) != key)
        return false;
    count = 0;
    for (const char c : line.substr (key.size()))
    {
        if (c < '0' || c > '9')
            return false;
        count = count * 10 + std::size_t (c - '0');
    }
    return count <= limit;
}

// Splits "<prefix><key> <rest>" at the first space after the prefix.
bool splitKeyedLine (std::string_view line, std::string_view prefix, std::string_view& key, std::string_view& rest) noexcept
{
    // The key runs up to the first space and rest keeps any later spaces. Two spaces in a row give
    // an empty key, which the id and key validators then reject.
    if (line.substr (0, prefix.size()) != prefix)
        return false;
    const auto body = line.substr (prefix.size());
    const auto space = body.find (' ');
    if (space == std::string_view::npos)
        return false;
    key = body.substr (0, space);
    rest = body.substr (space + 1);
    return true;
}

bool parseFloatBits (std::string_view digits, float& value) noexcept
{
    std::uint64_t bits = 0;
    // Exactly 8 digits gives 32 bits, which are copied as the float's bit pattern: "3f800000" is
    // 1.0f. NaN and infinity are rejected.
    if (digits.size() != 8 || ! detail::parseLowerHex (digits, bits))
        return false;
    const auto bits32 = static_cast<std::uint32_t> (bits);
    std::memcpy (&value, &bits32, sizeof value);
    return std::isfinite (value);
}

bool readParams (const char* text, std::size_t size, std::size_t& pos, Preset& preset)
{
    std::string_view line;
    std::size_t count = 0;
    if (! detail::nextLine (text, size, pos, line) || ! parseCountLine (line, detail::kParamsKey, kMaxParams, count))
        return false;

    // The set holds views into text, which outlives the loop. A repeated id fails the insert and
    // marks the file as damaged.
    std::unordered_set<std::string_view> seen;
    // count has already been limited to kMaxParams, so the reservation is bounded.
    preset.params.reserve (count);
    for (std::size_t i = 0; i < count; ++i)
    {
        std::string_view id, digits;
        float value = 0.0f;
        if (! detail::nextLine (text, size, pos, line) || ! splitKeyedLine (line, detail::kParamKey, id, digits)
            || ! detail::isValidParameterId (id) || ! parseFloatBits (digits, value) || ! seen.insert (id).second)
            return false;
        preset.params.emplace_back (std::string (id), value);
    }
    return true;
}

bool readExtras (const char* text, std::size_t size, std::size_t& pos, Preset& preset)
{
    std::string_view line;
    std::size_t count = 0;
    if (! detail::nextLine (text, size, pos, line) || ! parseCountLine (line, detail::kExtrasKey, kMaxExtras, count))
        return false;

    // Extras follow the same rules as parameters: each key may appear only once, up to kMaxExtras
    // entries.
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::string_view key, escaped;
        std::string value;
        if (! detail::nextLine (text, size, pos, line) || ! splitKeyedLine (line, detail::kExtraKey, key, escaped)
            || ! detail::isValidExtraKey (key) || ! detail::unescapeText (escaped, value) || ! seen.insert (key).second)
            return false;
        preset.extras.emplace_back (std::string (key), std::move (value));
    }
    return true;
}

// The end line must close the file, and its digits must match everything before it.
bool checkEndLine (const char* text, std::size_t size, std::size_t pos)
{
    // pos still points at the start of the end line, so the checksum covers every byte before "end
    // ".
    const auto checkedBytes = pos;
    std::string_view line;
    std::uint64_t stored = 0;
    // pos == size means nothing may follow the end line; the line must be "end " followed by
    // exactly 16 digits.
    return detail::nextLine (text, size, pos, line) && pos == size && line.size() == detail::kEndKey.size() + 16
           && line.substr (0, detail::kEndKey.size()) == detail::kEndKey
           && detail::parseLowerHex (line.substr (detail::kEndKey.size()), stored)
           && stored == fnv1a64 (text, checkedBytes);
}
} // namespace

PresetResult readPreset (const char* text, std::size_t size, std::string_view expectedProduct, Preset& out)
{
    // Cleared at the start, so every early return leaves out empty.
    out = {};

    // The size is checked before any scan, so an oversized input is never searched.
    if (size > kMaxFileBytes)
        return PresetResult::failure (kTooLarge, "That file is too large to be a preset.");

    if (hasForbiddenByte (text, size))
        return damaged();

    Preset preset;
    std::size_t pos = 0;
    if (auto header = detail::parseHeaderLines (text, size, pos, preset.product, preset.name); ! header.ok())
        return header;

    // The product is checked before the body, so another plugin's preset gets its own message even
    // when its body is unreadable.
    if (preset.product != expectedProduct)
        return PresetResult::failure (kOtherProduct, "This preset belongs to a different plugin.");

    if (! readParams (text, size, pos, preset) || ! readExtras (text, size, pos, preset)
        || ! checkEndLine (text, size, pos))
        return damaged();

    out = std::move (preset);
    return PresetResult::success();
}

} // namespace kalder::presets

/*
 * Builds a preset's file text for saving. serialize checks the preset in stages, from the product
 * code and name, through setting counts and each individual setting, to the total size, and
 * refuses at the first failure. On success the text is a magic and version line, product, name, a
 * counted parameter section and a counted extras section, each entry on its own line. It ends with
 * a line holding a 64-bit FNV-1a checksum of everything before it.
 */
#include "presets/PresetWriter.h"

#include "presets/EscapedText.h"
#include "presets/Fnv1a.h"
#include "presets/PresetFormat.h"
#include "presets/PresetLimits.h"
#include "presets/PresetName.h"

#include <cmath>
#include <cstring>

namespace kalder::presets
{
namespace
{
// Copying through memcpy is the defined way to read a float's representation. Storing the raw
// pattern keeps each value exact: 1.0f gives 0x3F800000, and -0.0 stays distinct from 0.0.
std::uint32_t floatBits (float value) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

void appendLine (std::string& text, std::string_view key, std::string_view value)
{
    text += key;
    text += value;
    text += '\n';
}

// Every check that can refuse an individual setting, in file order, before any
// text is built: a refused setting is reported even when the preset is also too
// large, and a huge preset is never assembled only to be thrown away.
PresetResult checkSettings (const Preset& preset)
{
    // NaN and infinities are refused here, since they would write but are not valid settings. The
    // first bad id in map order is the one named.
    for (const auto& [id, value] : preset.params)
        if (! detail::isValidParameterId (id) || ! std::isfinite (value))
            return PresetResult::failure (kMalformed, "A parameter could not be saved: " + id);

    // A bad key and an oversized value both report kTooLarge, with the offending key in the
    // message.
    for (const auto& [key, value] : preset.extras)
        if (! detail::isValidExtraKey (key) || value.size() > kMaxExtraValueBytes)
            return PresetResult::failure (kTooLarge, "An extra could not be saved: " + key);

    return PresetResult::success();
}

PresetResult tooLarge() { return PresetResult::failure (kTooLarge, "The preset is too large to save."); }
} // namespace

PresetResult serialize (const Preset& preset, std::string& out)
{
    // Cleared before any check, so every early return below leaves out empty.
    out.clear();

    if (! detail::isValidProduct (preset.product))
        return PresetResult::failure (kMalformed, "Bad product code.");

    std::string normalized;
    // The name must already equal its normalized form: serialize refuses rather than silently
    // writing a different name than the caller holds.
    if (auto nameCheck = validateName (preset.name, normalized); ! nameCheck.ok())
        return nameCheck;
    if (normalized != preset.name)
        return PresetResult::failure (kBadName, "The name must be trimmed before saving.");

    // Counts are checked before the per-setting walk, so an enormous map is refused without
    // visiting each entry.
    if (preset.params.size() > kMaxParams || preset.extras.size() > kMaxExtras)
        return PresetResult::failure (kTooLarge, "Too many settings to save.");

    if (auto settingsCheck = checkSettings (preset); ! settingsCheck.ok())
        return settingsCheck;

    std::string text;
    appendLine (text, detail::kMagic, std::to_string (kFormatVersion));
    appendLine (text, detail::kProductKey, preset.product);
    appendLine (text, detail::kNameKey, preset.name);
    appendLine (text, detail::kParamsKey, std::to_string (preset.params.size()));

    for (const auto& [id, value] : preset.params)
    {
        std::string bits;
        detail::appendHex (bits, floatBits (value), 8);
        appendLine (text, detail::kParamKey, id + ' ' + bits);
    }

    appendLine (text, detail::kExtrasKey, std::to_string (preset.extras.size()));
    for (const auto& [key, value] : preset.extras)
    {
        text += detail::kExtraKey;
        text += key;
        text += ' ';
        text += detail::escapeText (value);
        text += '\n';
        // Each extra may approach kMaxExtraValueBytes, so the size is rechecked after every line
        // to stop building as soon as the limit is passed.
        if (text.size() > kMaxBodyBytes)
            return tooLarge();
    }

    // Covers presets whose header and parameters alone pass the limit, including those with no
    // extras.
    if (text.size() > kMaxBodyBytes)
        return tooLarge();

    std::string checksum;
    // The checksum covers every byte before the end line, header included, but not the end line
    // itself.
    detail::appendHex (checksum, fnv1a64 (text), 16);
    appendLine (text, detail::kEndKey, checksum);
    out = std::move (text);
    return PresetResult::success();
}

} // namespace kalder::presets

/*
 * Parses the three header lines every preset file starts with, and holds the character rules and
 * hexadecimal helpers that the reader and listing share. nextLine walks the text one line feed at
 * a time and advances the caller's pos, so each parse starts where the previous one stopped and
 * parseHeaderLines must begin at offset 0. The header is checked in file order: version, then
 * product, then name. A bad first line reports "not a preset"; a fault on any later line reports
 * the file as damaged.
 */
#include "presets/PresetFormat.h"

#include "presets/PresetLimits.h"
#include "presets/PresetName.h"
#include "presets/Utf8.h"

namespace kalder::presets::detail
{
namespace
{
bool isAsciiAlnum (char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool startsWith (std::string_view text, std::string_view prefix) noexcept
{
    return text.substr (0, prefix.size()) == prefix;
}

// Six digits at most keeps the value at or below 999999, so the uint32 cannot overflow; leading
// zeros pass ("0001" is 1), but "0" fails the final check.
bool parseVersion (std::string_view digits, std::uint32_t& version) noexcept
{
    if (digits.empty() || digits.size() > 6)
        return false;
    version = 0;
    for (const char c : digits)
    {
        if (c < '0' || c > '9')
            return false;
        version = version * 10 + std::uint32_t (c - '0');
    }
    return version >= 1;
}

PresetResult notAPreset() { return PresetResult::failure (kMalformed, "This is not a Kalder preset."); }
PresetResult damaged() { return PresetResult::failure (kMalformed, "The preset file is damaged."); }
} // namespace

bool isValidProduct (std::string_view product) noexcept
{
    if (product.empty() || product.size() > kMaxProductBytes)
        return false;
    for (const char c : product)
        if (! isAsciiAlnum (c) && c != '_' && c != '-')
            return false;
    return true;
}

bool isValidParameterId (std::string_view id) noexcept
{
    if (id.empty() || id.size() > kMaxParamIdBytes)
        return false;
    for (const char c : id)
        if (static_cast<unsigned char> (c) < 0x21 || static_cast<unsigned char> (c) > 0x7E)
            return false;
    return true;
}

bool isValidExtraKey (std::string_view key) noexcept
{
    if (key.empty() || key.size() > kMaxExtraKeyBytes)
        return false;
    for (const char c : key)
        if (! isAsciiAlnum (c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

// An empty line is allowed: a feed at pos gives an empty line and moves pos one byte on; the feed
// itself is never part of line.
bool nextLine (const char* text, std::size_t size, std::size_t& pos, std::string_view& line) noexcept
{
    if (pos >= size)
        return false;
    const std::string_view rest (text + pos, size - pos);
    const auto feed = rest.find ('\n');
    if (feed == std::string_view::npos)
        return false;
    line = rest.substr (0, feed);
    pos += feed + 1;
    return true;
}

PresetResult parseHeaderLines (const char* text, std::size_t size, std::size_t& pos, std::string& product,
                               std::string& name)
{
    std::string_view line;
    std::uint32_t version = 0;
    // The length bounds match parseVersion's one to six digits: "KALDER-PRESET 1" is 14 magic
    // bytes plus one digit.
    if (! nextLine (text, size, pos, line) || line.size() < kMagic.size() + 1 || line.size() > kMagic.size() + 6
        || ! startsWith (line, kMagic) || ! parseVersion (line.substr (kMagic.size()), version))
        return notAPreset();

    // A version above this build's is reported on its own, so the user is told to update rather
    // than shown "damaged".
    if (version > std::uint32_t (kFormatVersion))
        return PresetResult::failure (kNewerVersion, "This preset was saved by a newer version of the plugin.");

    if (! nextLine (text, size, pos, line) || ! startsWith (line, kProductKey)
        || ! isValidProduct (line.substr (kProductKey.size())))
        return damaged();
    // Copied now because the next nextLine call reuses line.
    std::string parsedProduct (line.substr (kProductKey.size()));

    if (! nextLine (text, size, pos, line) || ! startsWith (line, kNameKey))
        return damaged();
    // A name written in another encoding (a Latin-1 "é", say) still names its
    // preset, as a text viewer shows it: each byte that is not UTF-8 reads as
    // U+FFFD. The preset then lists, loads, renames and deletes under a name
    // the writer accepts, of as many characters as were written.
    const auto shownName = withMalformedBytesReplaced (line.substr (kNameKey.size()));
    std::string normalized;
    // The stored name must already be in normalized form, so a name with leading or trailing
    // spaces, forbidden characters or too many code points marks the file as damaged.
    if (! validateName (shownName, normalized).ok() || normalized != shownName)
        return damaged();

    // The outputs are assigned only after every check passes, so a failure leaves product and name
    // untouched.
    product = std::move (parsedProduct);
    name = std::move (normalized);
    return PresetResult::success();
}

void appendHex (std::string& out, std::uint64_t value, int digits)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    // Emits digits nibbles from the top down: 0x3f800000 with 8 digits gives "3f800000". Bits
    // above digits * 4 are dropped.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHexDigits[(value >> shift) & 0x0F];
}

// Upper-case digits are rejected, so each value has a single spelling. Sixteen digits fill 64 bits
// exactly and cannot overflow.
bool parseLowerHex (std::string_view digits, std::uint64_t& value) noexcept
{
    if (digits.empty() || digits.size() > 16)
        return false;
    value = 0;
    for (const char c : digits)
    {
        int nibble = -1;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        if (nibble < 0)
            return false;
        value = (value << 4) | std::uint64_t (nibble);
    }
    return true;
}

} // namespace kalder::presets::detail

/*
 * Derives a portable file name from a preset name. Invalid UTF-8 and characters that some file
 * system refuses become underscores. A leading dot is replaced, trailing spaces and dots are
 * dropped, and reserved device names get a prefix. Stems over 96 bytes are cut and tagged with a
 * hash of the whole name. hasPresetExtension is the matching test used when listing a folder.
 */
#include "presets/PresetFileNames.h"

#include "presets/AsciiCase.h"
#include "presets/Fnv1a.h"
#include "presets/PresetFormat.h"
#include "presets/Utf8.h"

namespace kalder::presets
{
namespace
{
constexpr std::size_t kMaxStemBytes = 96;
constexpr std::size_t kShortenedStemBytes = 87; // leaves room for "-" and eight hex digits

bool isUnsafeInFileName (char32_t c) noexcept
{
    // This covers C0 and C1 control characters and DEL.
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c)
    {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return true;
        default:
            return false;
    }
}

std::string replaceUnsafeCharacters (const std::string& name)
{
    std::string stem;
    for (std::size_t pos = 0; pos < name.size();)
    {
        char32_t c = 0;
        const auto length = decodeUtf8 (name.data() + pos, name.size() - pos, c);
        // Each byte that does not start a valid UTF-8 sequence becomes one underscore, and
        // decoding resumes at the next byte.
        if (length == 0)
        {
            stem += '_';
            ++pos;
            continue;
        }
        if (isUnsafeInFileName (c))
            stem += '_';
        else
            stem.append (name, pos, length);
        pos += length;
    }
    return stem;
}

void removeTrailingSpacesAndDots (std::string& stem)
{
    while (! stem.empty() && (stem.back() == ' ' || stem.back() == '.'))
        stem.pop_back();
}

// Device names that Windows refuses as file names, whatever follows the
// first dot: "con", "prn", "aux", "nul", and "com"/"lpt" with one digit or
// one superscript digit.
bool isReservedDeviceName (const std::string& stem)
{
    // Only the part before the first dot is compared, ignoring ASCII case, so "Con.Mix" is
    // reserved too.
    const auto base = lowerAscii (std::string_view (stem).substr (0, stem.find ('.')));
    if (base == "con" || base == "prn" || base == "aux" || base == "nul")
        return true;
    if (base.compare (0, 3, "com") != 0 && base.compare (0, 3, "lpt") != 0)
        return false;
    const auto suffix = std::string_view (base).substr (3);
    if (suffix.size() == 1)
        return suffix[0] >= '0' && suffix[0] <= '9';
    return suffix == "\xC2\xB9" || suffix == "\xC2\xB2" || suffix == "\xC2\xB3";
}

bool isContinuationByte (char c) noexcept { return (static_cast<unsigned char> (c) & 0xC0) == 0x80; }

std::string shortenedWithHash (const std::string& stem, const std::string& wholeName)
{
    auto cut = kShortenedStemBytes;
    // Backs up so the cut falls at the start of a UTF-8 character rather than inside one. Callers
    // pass only stems longer than 96 bytes, so stem[87] exists.
    while (cut > 0 && isContinuationByte (stem[cut]))
        --cut;
    std::string shortened = stem.substr (0, cut);
    // Cutting can expose trailing spaces or dots, so they are removed again before the suffix.
    removeTrailingSpacesAndDots (shortened);
    shortened += '-';
    // The low 32 bits of the hash of the unmodified name, as eight hex digits, keep names that
    // share their first bytes apart.
    detail::appendHex (shortened, fnv1a64 (wholeName) & 0xFFFFFFFFu, 8);
    return shortened;
}
} // namespace

std::string fileStemFor (const std::string& name)
{
    auto stem = replaceUnsafeCharacters (name);

    // The dot is replaced rather than removed, so "..." becomes "_.." and then "_" after trailing
    // dots go.
    if (! stem.empty() && stem.front() == '.')
        stem.front() = '_';

    removeTrailingSpacesAndDots (stem);
    // An empty name, or one made only of spaces, reaches here empty and gets this fixed stem.
    if (stem.empty())
        stem = "preset";

    if (isReservedDeviceName (stem))
        stem.insert (0, 1, '_');

    if (stem.size() > kMaxStemBytes)
        stem = shortenedWithHash (stem, name);

    return stem;
}

bool hasPresetExtension (std::string_view fileName) noexcept
{
    // The name must be strictly longer, so a file named just ".kdpreset" does not count.
    return fileName.size() > kPresetExtension.size() && endsWithIgnoringAsciiCase (fileName, kPresetExtension);
}

} // namespace kalder::presets

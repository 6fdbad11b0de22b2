/*
 * Fixes the preset text format in place. A golden file must be written and read back byte for
 * byte, and an empty preset is just a header, two counts and an FNV-1a 64 checksum line. The
 * writer must refuse every input the reader would refuse. Escaping is tested over all 256 byte
 * values and against malformed spellings, and name validation is tested rule by rule. goldenPreset
 * is the base that each writer case alters.
 */
#include "PresetTestSupport.h"

#include "presets/EscapedText.h"
#include "presets/Fnv1a.h"
#include "presets/PresetFormat.h"
#include "presets/PresetName.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"

#include <cmath>
#include <limits>

namespace kalder::presets
{
namespace
{
using testing::kProduct;

// The preset stored in data/golden.kdpreset: a multi-byte name, values whose
// bits are easy to get wrong (negative zero, a subnormal) and extras that need
// every kind of escape.
Preset goldenPreset()
{
    Preset preset;
    preset.product = kProduct;
    preset.name = "Sp\xC3\xA4te Halle \xE2\x80\x94 Nr. 2";
    // Parameter order is kept as given. Index 5 holds negative zero, which the read test checks by
    // sign bit.
    preset.params = { { "space", 0.0f },    { "decay", 0.5f },   { "decayBand0", 1.0f }, { "outTrim", -2.5f },
                      { "tiny", 1e-45f },   { "negZero", -0.0f }, { "mix", 0.25f } };
    // note carries line breaks, a tab and a backslash. bytes carries a control byte and a two-byte
    // character. empty has an empty value.
    preset.extras = { { "ui.zoom", "1.25" },
                      { "note", "line1\nline2\r\ttab\\ back" },
                      { "bytes", "\x7F\x01\xC3\xA9" },
                      { "empty", "" } };
    return preset;
}

TEST (PresetFormat, WritesTheGoldenFileByteForByte)
{
    std::string text;
    ASSERT_TRUE (serialize (goldenPreset(), text).ok());
    // Any change to the written format shows up as a mismatch with the stored file.
    EXPECT_EQ (text, testing::readBytes (testing::testDataPath ("golden.kdpreset")));
}

TEST (PresetFormat, ReadsTheGoldenFileBackBitForBit)
{
    const auto golden = testing::readBytes (testing::testDataPath ("golden.kdpreset"));
    Preset read;
    // Reading takes the raw bytes, their length and the product code the file must carry.
    ASSERT_TRUE (readPreset (golden.data(), golden.size(), kProduct, read).ok());
    EXPECT_EQ (read, goldenPreset());
    // == on floats cannot tell the zeros apart.
    EXPECT_TRUE (std::signbit (read.params[5].second));
}

TEST (PresetFormat, EmptyPresetIsHeaderCountsAndChecksum)
{
    Preset preset;
    preset.product = kProduct;
    preset.name = "Blank";
    std::string text;
    ASSERT_TRUE (serialize (preset, text).ok());

    // The body is the header, product, name and two counts, each on its own line. The checksum
    // covers exactly these bytes.
    const std::string body = "KALDER-PRESET 1\nproduct Tst1\nname Blank\nparams 0\nextras 0\n";
    std::string end = "end ";
    // The checksum is written as 16 hex digits after "end ".
    detail::appendHex (end, fnv1a64 (body), 16);
    EXPECT_EQ (text, body + end + "\n");

    Preset read;
    ASSERT_TRUE (readPreset (text.data(), text.size(), kProduct, read).ok());
    EXPECT_EQ (read, preset);
}

TEST (PresetFormat, ChecksumIsStandardFnv1a64)
{
    EXPECT_EQ (fnv1a64 (""), 0xcbf29ce484222325ull);
    EXPECT_EQ (fnv1a64 ("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ (fnv1a64 ("foobar"), 0x85944171f73967e8ull);
}

struct WriterCase
{
    const char* label;
    std::function<void (Preset&)> change;
    std::int32_t code;
    std::string message;
};

TEST (PresetFormat, WriterRefusesWhatTheReaderWouldRefuse)
{
    const auto inf = std::numeric_limits<float>::infinity();
    // bigValue is one byte over the extra value size that the last cases still pass at. Each of
    // the 524288 line feeds escapes to two bytes, doubling the text.
    const std::string bigValue (524289, 'v');
    const std::string escapesToDouble (524288, '\n');

    // Product codes are 1 to 16 bytes with no spaces. Names must be trimmed and non-empty, and the
    // limits are 4096 params and 16 extras. Parameter IDs run 1 to 128 bytes, and extra keys up to
    // 64. Each extra is checked before the total size, so c d is still named.
    const WriterCase cases[] = {
        { "empty product", [] (Preset& p) { p.product.clear(); }, kMalformed, "Bad product code." },
        { "product with a space", [] (Preset& p) { p.product = "Ts 1"; }, kMalformed, "Bad product code." },
        { "17-byte product", [] (Preset& p) { p.product = std::string (17, 'a'); }, kMalformed, "Bad product code." },
        { "untrimmed name", [] (Preset& p) { p.name = " Hall"; }, kBadName, "The name must be trimmed before saving." },
        { "empty name", [] (Preset& p) { p.name.clear(); }, kBadName, "A preset needs a name." },
        { "too many params", [] (Preset& p) { p.params.assign (4097, { "x", 0.0f }); }, kTooLarge,
          "Too many settings to save." },
        { "too many extras", [] (Preset& p) { p.extras.assign (17, { "k", "" }); }, kTooLarge,
          "Too many settings to save." },
        { "parameter ID with a space", [] (Preset& p) { p.params.push_back ({ "a b", 0.0f }); }, kMalformed,
          "A parameter could not be saved: a b" },
        { "empty parameter ID", [] (Preset& p) { p.params.push_back ({ "", 0.0f }); }, kMalformed,
          "A parameter could not be saved: " },
        { "129-byte parameter ID", [] (Preset& p) { p.params.push_back ({ std::string (129, 'i'), 0.0f }); },
          kMalformed, "A parameter could not be saved: " + std::string (129, 'i') },
        { "infinite value", [inf] (Preset& p) { p.params[1].second = inf; }, kMalformed,
          "A parameter could not be saved: decay" },
        { "NaN value", [] (Preset& p) { p.params[2].second = std::nanf (""); }, kMalformed,
          "A parameter could not be saved: decayBand0" },
        { "extra key with a slash", [] (Preset& p) { p.extras.push_back ({ "a/b", "" }); }, kTooLarge,
          "An extra could not be saved: a/b" },
        { "65-byte extra key", [] (Preset& p) { p.extras.push_back ({ std::string (65, 'k'), "" }); }, kTooLarge,
          "An extra could not be saved: " + std::string (65, 'k') },
        { "extra value past its limit", [&] (Preset& p) { p.extras.push_back ({ "big", bigValue }); }, kTooLarge,
          "An extra could not be saved: big" },
        { "a bad key after an oversized text is still named",
          [&] (Preset& p) { p.extras = { { "a", escapesToDouble }, { "b", escapesToDouble }, { "c d", "" } }; },
          kTooLarge, "An extra could not be saved: c d" },
        { "escaping grows the text past the file limit",
          [&] (Preset& p) { p.extras = { { "a", escapesToDouble } }; }, kTooLarge, "The preset is too large to save." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto preset = goldenPreset();
        c.change (preset);
        // text starts non-empty, which shows that a failed serialize clears it.
        std::string text = "stale";
        const auto result = serialize (preset, text);
        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.message, c.message);
        EXPECT_TRUE (text.empty());
    }
}

TEST (PresetFormat, LargestAllowedPresetRoundTrips)
{
    Preset preset;
    // Every limit sits at its maximum: a 16-byte product, a 64-byte name, 4096 long parameter IDs
    // and one large extra value.
    preset.product = std::string (16, 'P');
    preset.name = std::string (64, 'n');
    for (int i = 0; i < 4096; ++i)
        preset.params.emplace_back ("p" + std::to_string (i) + std::string (100, '~'), float (i) / 4096.0f);
    preset.extras.emplace_back (std::string (64, 'k'), std::string (524288 - 1000, '\xFF'));

    std::string text;
    ASSERT_TRUE (serialize (preset, text).ok());
    Preset read;
    ASSERT_TRUE (readPreset (text.data(), text.size(), preset.product, read).ok());
    EXPECT_EQ (read, preset);
}

TEST (EscapedText, EveryByteSurvivesAndNoLineBreakRemains)
{
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += char (b);

    const auto escaped = detail::escapeText (allBytes);
    // No line feed, carriage return or NUL may remain. The explicit length 3 keeps the NUL in the
    // search set.
    EXPECT_EQ (escaped.find_first_of (std::string ("\n\r\0", 3)), std::string::npos);
    std::string back;
    ASSERT_TRUE (detail::unescapeText (escaped, back));
    EXPECT_EQ (back, allBytes);

    // Line feed and carriage return get letter escapes, tab and 0x7F become lowercase \x escapes,
    // and the backslash is doubled. The two high bytes pass unchanged.
    EXPECT_EQ (detail::escapeText ("\n\r\t\\\x7F\xC3\xA9"), "\\n\\r\\x09\\\\\\x7f\xC3\xA9");
}

TEST (EscapedText, UnescapingAcceptsOneSpellingOnly)
{
    // Refused: a lone or trailing backslash, \t, a short hex escape, \x0A, a non-hex digit, an
    // uppercase X and \0.
    for (const std::string bad : { "\\", "a\\", "\\t", "\\x0", "\\x0A", "\\xg0", "\\X0a", "\\0" })
    {
        std::string out;
        EXPECT_FALSE (detail::unescapeText (bad, out)) << bad;
    }

    std::string out;
    EXPECT_TRUE (detail::unescapeText (std::string (524288, 'a'), out));
    // 524288 plain bytes pass, but the same text followed by one escape fails.
    EXPECT_FALSE (detail::unescapeText (std::string (524288, 'a') + "\\n", out));
}

struct NameCase
{
    std::string raw;
    std::string message; // empty: accepted
    std::string normalized;
};

TEST (PresetName, RulesApplyInOrder)
{
    const std::string e = "\xC3\xA9";
    std::string e64, a65;
    for (int i = 0; i < 64; ++i)
        e64 += e;
    a65.assign (65, 'a');

    // Trimming comes before the empty and length checks, and length counts characters. So 64
    // two-byte characters pass while 65 ASCII letters fail. A name made only of dots is refused,
    // but a dot followed by a letter is allowed.
    const NameCase cases[] = {
        { "  Warm Hall  ", "", "Warm Hall" },
        { "Hall\xC0\xAF", "That name is not valid text.", "" },
        { "", "A preset needs a name.", "" },
        { "    ", "A preset needs a name.", "" },
        { "\tHall", "Preset names cannot contain control characters.", "" },
        { "Hall\x7F", "Preset names cannot contain control characters.", "" },
        { "Hall\xC2\x85", "Preset names cannot contain control characters.", "" },         // U+0085
        { "Hall\xD8\x9C", "Preset names cannot contain control characters.", "" },         // U+061C
        { "Hall\xE2\x80\x8F", "Preset names cannot contain control characters.", "" },     // U+200F
        { "Hall\xE2\x80\xAE", "Preset names cannot contain control characters.", "" },     // U+202E
        { "Hall\xE2\x81\xA9", "Preset names cannot contain control characters.", "" },     // U+2069
        { "\xEF\xBB\xBFHall", "Preset names cannot contain control characters.", "" },     // U+FEFF
        { "Hall\xE2\x80\x8B", "", "Hall\xE2\x80\x8B" },                                    // U+200B is allowed
        { e64, "", e64 },
        { " " + e64 + " ", "", e64 },
        { a65, "Preset names can be up to 64 characters.", "" },
        { ".", "Please use letters or numbers in the name.", "" },
        { " ... ", "Please use letters or numbers in the name.", "" },
        { ".a", "", ".a" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        // normalized starts stale, which shows it is cleared on every refusal.
        std::string normalized = "stale";
        const auto result = validateName (c.raw, normalized);
        EXPECT_EQ (result.message, c.message);
        // Every refusal uses kBadName, and only an empty message means kOk.
        EXPECT_EQ (result.code, c.message.empty() ? kOk : kBadName);
        EXPECT_EQ (normalized, c.normalized);
    }
}

} // namespace
} // namespace kalder::presets

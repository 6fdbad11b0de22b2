/*
 * Tests the preset reader against a golden file and edited copies of it. The first test pairs each
 * edit with the result code and message the reader must return. The second test changes every byte
 * in turn and requires each change to be rejected. Most edits are resealed with a fresh checksum,
 * so the reader's own checks, not the checksum, must catch them. Both tests also check what the
 * reader leaves in its output preset: a failed read must leave a default preset behind, whatever
 * it held before.
 */
#include "PresetTestSupport.h"

#include "presets/Fnv1a.h"
#include "presets/PresetFormat.h"
#include "presets/PresetReader.h"

namespace kalder::presets
{
namespace
{
using testing::kProduct;

// The two messages that most malformed cases expect: kNotAPreset when the header is unrecognised,
// kDamaged for faults further in.
const std::string kDamaged = "The preset file is damaged.";
const std::string kNotAPreset = "This is not a Kalder preset.";

// Every case starts from these bytes, read fresh on each call.
std::string golden() { return testing::readBytes (testing::testDataPath ("golden.kdpreset")); }

std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    // Only the first occurrence of from is replaced.
    const auto at = text.find (from);
    // Throwing here means a golden file that lacks the text fails the test, instead of quietly
    // testing an unchanged file.
    if (at == std::string::npos)
        throw std::invalid_argument ("mutation does not apply: " + from);
    return text.replace (at, from.size(), to);
}

// Gives an edited file a correct end line again, so that the edit itself,
// not the checksum, is what the reader has to catch.
std::string resealed (const std::string& text)
{
    // The checksum covers everything before the last "end " line. Anything after that line is
    // dropped here and must be added after resealing.
    auto body = text.substr (0, text.rfind ("end "));
    std::string end = "end ";
    detail::appendHex (end, fnv1a64 (body), 16);
    return body + end + "\n";
}

// An edit that still carries a correct checksum, so only the reader's content rules can reject it.
std::string edit (const std::string& from, const std::string& to) { return resealed (replaced (golden(), from, to)); }

struct MutationCase
{
    const char* label;
    std::string file;
    std::int32_t code;
    std::string message;
};

TEST (PresetReader, EachDefectHasItsCode)
{
    const auto g = golden();
    auto flipped = g;
    // The first "3f000000" becomes "2f000000" without resealing, so only the checksum can catch
    // it.
    flipped[g.find ("3f000000")] = '2';
    // One parameter more than the 4096 limit that the case label names, each with a distinct ID
    // and a valid value.
    std::string manyParams = "params 4097\n";
    for (int i = 0; i < 4097; ++i)
        manyParams += "p id" + std::to_string (i) + " 00000000\n";

    // Cases built with replaced or by appending bytes keep the old checksum. For example, "version
    // 2" still returns kNewerVersion, so the version is judged before the checksum.
    const MutationCase cases[] = {
        { "intact", g, kOk, "" },
        { "empty file", "", kMalformed, kNotAPreset },
        { "text file", "hello\n", kMalformed, kNotAPreset },
        { "line feeds became CR LF", replaced (g, "\n", "\r\n"), kMalformed, kDamaged },
        { "zero byte in an extra", edit ("1.25", std::string ("1\0" "25", 4)), kMalformed, kDamaged },
        { "version 2, checksum ignored", replaced (g, "PRESET 1", "PRESET 2"), kNewerVersion,
          "This preset was saved by a newer version of the plugin." },
        { "version 999999", edit ("PRESET 1", "PRESET 999999"), kNewerVersion,
          "This preset was saved by a newer version of the plugin." },
        { "version 0", edit ("PRESET 1", "PRESET 0"), kMalformed, kNotAPreset },
        { "seven-digit version", edit ("PRESET 1", "PRESET 0000001"), kMalformed, kNotAPreset },
        { "version then a letter", edit ("PRESET 1", "PRESET 1a"), kMalformed, kNotAPreset },
        { "lower-case magic", edit ("KALDER-PRESET", "kalder-preset"), kMalformed, kNotAPreset },
        { "leading zero in version", edit ("PRESET 1", "PRESET 01"), kOk, "" },
        { "another product", edit ("product Tst1", "product Other"), kOtherProduct,
          "This preset belongs to a different plugin." },
        { "bad product code", edit ("product Tst1", "product Ts t1"), kMalformed, kDamaged },
        { "name with a trailing space", edit ("Nr. 2\n", "Nr. 2 \n"), kMalformed, kDamaged },
        { "name with a control character", edit ("Nr. 2", "Nr.\t2"), kMalformed, kDamaged },
        { "missing name line", edit ("name ", "nam "), kMalformed, kDamaged },
        { "flipped value digit", flipped, kMalformed, kDamaged },
        { "byte after the end line", g + "x", kMalformed, kDamaged },
        { "line feed after the end line", g + "\n", kMalformed, kDamaged },
        { "no final line feed", g.substr (0, g.size() - 1), kMalformed, kDamaged },
        { "upper-case checksum", replaced (g, "end 09721c6c81877248", "end 09721C6C81877248"), kMalformed, kDamaged },
        { "infinite value", edit ("3f000000", "7f800000"), kMalformed, kDamaged },
        { "NaN value", edit ("3f000000", "7fc00000"), kMalformed, kDamaged },
        { "upper-case value digits", edit ("3f000000", "3F000000"), kMalformed, kDamaged },
        { "seven value digits", edit ("3f000000", "3f00000"), kMalformed, kDamaged },
        { "repeated parameter ID", edit ("p mix ", "p decay "), kMalformed, kDamaged },
        { "parameter without a value", edit ("p mix 3e800000", "p mix"), kMalformed, kDamaged },
        { "parameter ID with a high byte", edit ("p mix ", "p m\xC3\xA9x "), kMalformed, kDamaged },
        { "fewer parameter lines than counted", edit ("params 7", "params 8"), kMalformed, kDamaged },
        { "more parameter lines than counted", edit ("params 7", "params 6"), kMalformed, kDamaged },
        { "parameter count with leading zeros", edit ("params 7", "params 000007"), kOk, "" },
        { "parameter count line too long", edit ("params 7", "params 0000007"), kMalformed, kDamaged },
        { "parameter count without digits", edit ("params 7", "params "), kMalformed, kDamaged },
        { "more than 4096 parameters",
          resealed (replaced (g, g.substr (g.find ("params"), g.find ("extras") - g.find ("params")), manyParams)),
          kMalformed, kDamaged },
        { "17 extras counted", edit ("extras 4", "extras 17"), kMalformed, kDamaged },
        { "upper-case hex escape", edit ("\\x09", "\\x0A"), kMalformed, kDamaged },
        { "unknown escape", edit ("\\x09", "\\t"), kMalformed, kDamaged },
        { "repeated extra key", edit ("x empty", "x note"), kMalformed, kDamaged },
        { "extra key with a slash", edit ("x ui.zoom", "x ui/zoom"), kMalformed, kDamaged },
        { "extra without a space", edit ("x empty \n", "x empty\n"), kMalformed, kDamaged },
        { "file past 1 MiB", resealed (g) + std::string (1048576, 'x'), kTooLarge,
          "That file is too large to be a preset." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Stale contents show that a failed read resets the preset rather than leaving it
        // untouched.
        Preset read;
        read.name = "left over";
        // With one stale parameter present, a successful read must still give exactly the golden
        // file's 7, so params are replaced, not appended to.
        read.params = { { "stale", 1.0f } };
        const auto result = readPreset (c.file.data(), c.file.size(), kProduct, read);
        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.message, c.message);
        if (result.ok())
            EXPECT_EQ (read.params.size(), 7u);
        else
            EXPECT_EQ (read, Preset {});
    }
}

TEST (PresetReader, AnyChangedByteIsCaught)
{
    const auto g = golden();
    // Bytes from here on belong to the end line, which gets a different change below.
    const auto endLine = g.rfind ("end ");
    for (std::size_t i = 0; i < g.size(); ++i)
    {
        auto changed = g;
        // Before the end line the lowest bit is flipped. In the end line, 0x20 toggles ASCII
        // letter case, so that 'e' (0x65) becomes 'E' (0x45); a case-changed end line or checksum
        // must be refused too.
        changed[i] = char (changed[i] ^ (i < endLine ? 0x01 : 0x20));
        Preset read;
        EXPECT_FALSE (readPreset (changed.data(), changed.size(), kProduct, read).ok()) << "byte " << i;
    }
}

} // namespace
} // namespace kalder::presets

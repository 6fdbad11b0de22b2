/*
 * Checks how preset names become file stems. The cases cover device names, leading and trailing
 * dots and spaces, forbidden and control characters, malformed UTF-8 and overlong names, and the
 * extension test ignores case. Long names are cut and given a dash and eight hex digits. The tests
 * require the cut to keep whole characters and shortened stems to stay distinct.
 */
#include "presets/PresetFileNames.h"
#include "presets/Utf8.h"

#include <gtest/gtest.h>

namespace kalder::presets
{
namespace
{
struct StemCase
{
    std::string name;
    std::string stem;
};

TEST (PresetFileNames, AwkwardNamesBecomeSafeStems)
{
    // e is one two-byte character, so e50 is 100 bytes and e43 is 86 bytes.
    const std::string e = "\xC3\xA9";
    std::string e50;
    for (int i = 0; i < 50; ++i)
        e50 += e;
    std::string e43;
    for (int i = 0; i < 43; ++i)
        e43 += e;

    // Device names get a leading underscore even with extensions after them, while com10 and
    // console stay as they are. A 96-byte name is kept whole. A 100-byte name keeps 87 bytes plus
    // a 9-byte suffix, 96 in all. For e50, 87 bytes would split a character, so 86 are kept.
    const StemCase cases[] = {
        { "Warm Hall", "Warm Hall" },
        { "Sp\xC3\xA4te Halle", "Sp\xC3\xA4te Halle" },
        { "Con", "_Con" },
        { "nul", "_nul" },
        { "AUX.x.y", "_AUX.x.y" },
        { "lpt9.old", "_lpt9.old" },
        { "COM\xC2\xB9", "_COM\xC2\xB9" },
        { "com0", "_com0" },
        { "com10", "com10" },
        { "console", "console" },
        { "com\xC2\xB9x", "com\xC2\xB9x" },
        { ".hidden", "_hidden" },
        { "..a", "_.a" },
        { "End.", "End" },
        { "a . .", "a" },
        { "Tail   ", "Tail" },
        { "a/b:c", "a_b_c" },
        { "q\"*<>?|\\", "q_______" },
        { "Hall\xC2\x85", "Hall_" },               // C1 control character
        { "a\xFF" "b", "a_b" },                    // malformed bytes are replaced one by one
        { "a\xE2\x82" "b", "a__b" },
        { "\xE2\x80\x8B", "\xE2\x80\x8B" },        // invisible but allowed
        { std::string (96, 'a'), std::string (96, 'a') },
        { std::string (100, 'a'), std::string (87, 'a') + "-2e5a9d79" },
        { e50, e43 + "-9dffa9bd" },                // the cut never splits a character
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (fileStemFor (c.name), c.stem);
    }
}

TEST (PresetFileNames, ShortenedStemsStayDistinctAndBounded)
{
    // The 86 shared bytes put a space or a full stop exactly at the cut, so the stem must not end
    // with it.
    const auto shared = std::string (86, 'x');
    const std::string names[] = { shared + "  " + std::string (20, 'b'), shared + ". " + std::string (20, 'c'),
                                  std::string (100, 'a'), std::string (100, 'A'), std::string (120, 'a') };
    std::vector<std::string> stems;
    for (const auto& name : names)
    {
        const auto stem = fileStemFor (name);
        EXPECT_LE (stem.size(), 96u) << name;
        EXPECT_TRUE (isValidUtf8 (stem));
        EXPECT_NE (stem[86], ' ') << "cut must drop trailing spaces: " << stem;
        EXPECT_NE (stem[86], '.') << "cut must drop trailing full stops: " << stem;
        stems.push_back (stem);
    }
    std::sort (stems.begin(), stems.end());
    // After sorting, unique returns end only if no two stems are equal. That shows that names
    // differing past the cut, or only in case, still get distinct stems.
    EXPECT_EQ (std::unique (stems.begin(), stems.end()), stems.end());
}

TEST (PresetFileNames, ExtensionIsMatchedWithoutCase)
{
    EXPECT_TRUE (hasPresetExtension ("a.kdpreset"));
    EXPECT_TRUE (hasPresetExtension ("Hall.KDPreset"));
    // A bare extension with no stem does not count, and neither does a suffix added after the
    // extension.
    EXPECT_FALSE (hasPresetExtension (".kdpreset"));
    EXPECT_FALSE (hasPresetExtension ("a.kdpreset.tmp-1-2"));
    EXPECT_FALSE (hasPresetExtension ("a.kdpresets"));
    EXPECT_EQ (fileNameFor ("Con"), "_Con.kdpreset");
}

} // namespace
} // namespace kalder::presets

/*
 * Checks the UTF-8 decoder against a table of byte sequences, each either a shortest-form encoding
 * paired with its code point or one that must be refused: overlong, surrogate, past U+10FFFF, bad
 * lead byte, truncated or with a broken continuation. A refused sequence must also fail
 * whole-string validation and make name validation report invalid text. An accepted one must
 * decode to its code point using every one of its bytes. A second test shows the decoder through
 * shortened windows of a valid four-byte sequence.
 */
#include "presets/PresetName.h"
#include "presets/Utf8.h"

#include <gtest/gtest.h>

namespace kalder::presets
{
namespace
{
struct Utf8Case
{
    const char* label;
    std::string bytes;
    // Because 0 means refusal, U+0000 cannot appear in the table as an accepted case.
    char32_t codePoint; // 0 marks a sequence that must be refused
};

const Utf8Case kUtf8Cases[] = {
    { "ascii", "A", U'A' },
    { "two bytes", "\xC3\xA9", 0xE9 },
    { "smallest two-byte", "\xC2\x80", 0x80 },
    { "three bytes", "\xE2\x82\xAC", 0x20AC },
    { "last before surrogates", "\xED\x9F\xBF", 0xD7FF },
    { "first after surrogates", "\xEE\x80\x80", 0xE000 },
    { "four bytes", "\xF0\x9D\x84\x9E", 0x1D11E },
    { "last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF },
    { "overlong slash", "\xC0\xAF", 0 },
    { "overlong two-byte max", "\xC1\xBF", 0 },
    { "overlong three-byte", "\xE0\x80\xAF", 0 },
    { "overlong three-byte max", "\xE0\x9F\xBF", 0 },
    { "overlong four-byte", "\xF0\x80\x80\xAF", 0 },
    { "overlong four-byte max", "\xF0\x8F\xBF\xBF", 0 },
    { "first surrogate", "\xED\xA0\x80", 0 },
    { "last surrogate", "\xED\xBF\xBF", 0 },
    { "past U+10FFFF", "\xF4\x90\x80\x80", 0 },
    { "lead F5", "\xF5\x80\x80\x80", 0 },
    { "five-byte lead", "\xF8\x88\x80\x80\x80", 0 },
    { "byte FF", "\xFF", 0 },
    { "lone continuation", "\x80", 0 },
    { "truncated two-byte", "\xC3", 0 },
    { "truncated three-byte", "\xE2\x82", 0 },
    { "truncated four-byte", "\xF0\x9D\x84", 0 },
    { "ascii instead of continuation", "\xC3\x41", 0 },
    { "lead instead of continuation", "\xE2\xC3\xA9", 0 },
};

TEST (Utf8, DecodesShortestFormsAndRefusesEverythingElse)
{
    for (const auto& c : kUtf8Cases)
    {
        SCOPED_TRACE (c.label);
        char32_t decoded = 0;
        const auto length = decodeUtf8 (c.bytes.data(), c.bytes.size(), decoded);
        if (c.codePoint == 0)
        {
            EXPECT_EQ (length, 0u);
            // Valid text on both sides places the sequence mid-string, so validation must judge it
            // there and not only at the string's ends.
            EXPECT_FALSE (isValidUtf8 ("ok " + c.bytes + " ok"));
            std::string normalized;
            EXPECT_EQ (validateName ("Hall " + c.bytes, normalized).message, "That name is not valid text.");
        }
        else
        {
            // The returned length must cover the whole sequence, so each case decodes as exactly
            // one code point.
            EXPECT_EQ (length, c.bytes.size());
            EXPECT_EQ (decoded, c.codePoint);
            EXPECT_TRUE (isValidUtf8 ("ok " + c.bytes + " ok"));
        }
    }
}

TEST (Utf8, NeverReadsPastTheGivenSize)
{
    // A valid four-byte sequence seen through a window that cuts it short.
    const std::string bytes = "\xF0\x9D\x84\x9E";
    char32_t decoded = 0;
    // Sizes 0 to 3 each leave the sequence incomplete, so every one must return 0.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_EQ (decodeUtf8 (bytes.data(), size, decoded), 0u) << size;
}

} // namespace
} // namespace kalder::presets

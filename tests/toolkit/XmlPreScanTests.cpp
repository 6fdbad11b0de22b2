// The pass that decides whether JUCE's XML parser may read a document at all (session blocks, the settings
// file).

#include "ui/XmlPreScan.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <string>

namespace
{
// Going by the cases, the first two fields are the limits of 64 on tags and on attributes, and the
// third is a nesting depth of 8. Eight nested levels pass and nine fail. A root plus 40 tags
// passes, while a root plus 64 tags, or 65 attributes, fails.
constexpr plexa::XmlLimits limits { 64, 64, 8 };

bool passes (const std::string& text)
{
    // The length is passed explicitly so that zero bytes inside the string reach the scanner. The
    // cases show that only the text before the first zero byte is judged.
    return plexa::isSafeToParseAsXml (text.data(), (int) text.size(), limits);
}

std::string repeated (const std::string& piece, int times)
{
    // This builds deep nesting or long runs of tags and attributes without writing them out by
    // hand.
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}
} // namespace

TEST (XmlPreScan, AcceptsWhatJuceWritesAndRefusesWhatItCannotReadSafely)
{
    using namespace std::string_literals;

    // The label is printed with a failing expectation, since many texts look alike.
    const struct
    {
        const char* label;
        std::string text;
        bool safe;
    } cases[] = {
        { "declaration and elements", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<A x=\"1\"><B y='2'/>text</A>", true },
        { "the five entities, any case", "<A v=\"&amp;&lt;&gt;&quot;&apos;&AMP;\">&Lt;</A>", true },
        { "character references", "<A v=\"&#10;&#x41;&#X1F600;&#1114111;\"/>", true },
        { "a close angle bracket and quotes in values", "<A v=\"a>b'c\" w='\"/>'><B/></A>", true },
        { "nested to the limit", repeated ("<a>", 8) + repeated ("</a>", 8), true },
        { "self-closed elements do not nest", "<r>" + repeated ("<a/>", 40) + "</r>", true },
        { "only the text up to its first zero byte counts", "<A/>\0<!DOCTYPE x>&#x"s, true },

        { "a hex reference cut short by a zero byte", "<A v=\"&#x\0\"/>"s, false },
        { "a hex reference at the very end", "<A>&#x", false },
        { "a decimal reference without its semicolon", "<A>&#65</A>", false },
        { "a reference without digits", "<A>&#;&#x;</A>", false },
        { "a reference to character zero", "<A v=\"&#0;\"/>", false },
        { "a reference to a surrogate", "<A v=\"&#xD800;\"/>", false },
        { "a reference past U+10FFFF", "<A v=\"&#x110000;\"/>", false },
        { "too many digits", "<A v=\"&#00000065;\"/>", false },
        { "an entity of its own", "<A v=\"&lol;\"/>", false },
        { "a bare ampersand", "<A v=\"a & b\"/>", false },
        { "nested past the limit", repeated ("<a>", 9) + repeated ("</a>", 9), false },
        { "nested past the limit after stray closing tags", repeated ("</a>", 20) + repeated ("<a>", 9), false },
        { "a slash inside a value closes nothing", "<a v='x'>" + repeated ("<a v=\"/\">", 8), false },
        { "more tags than allowed", "<r>" + repeated ("<a/>", 64) + "</r>", false },
        { "more attributes than allowed", "<r " + repeated ("a=\"\" ", 65) + "/>", false },
        { "a comment", "<A><!-- note --></A>", false },
        { "a DOCTYPE", "<!DOCTYPE A><A/>", false },
        { "a processing instruction among elements", "<A><?pi x?></A>", false },
        { "not UTF-8", "<A v=\"\xff\"/>", false },
    };

    // Each case must come out exactly as marked. Both a refusal of safe text and an acceptance of
    // unsafe text count as failures.
    for (const auto& c : cases)
        EXPECT_EQ (passes (c.text), c.safe) << c.label;
}

#include "XmlPreScan.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace plexa
{
namespace
{
bool isXmlSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool startsWithIgnoringAsciiCase (const char* text, int bytes, const char* word)
{
    for (int i = 0; word[i] != 0; ++i)
        if (i >= bytes || text[i] == 0 || (text[i] | 0x20) != (word[i] | 0x20))
            return false;
    return true;
}

int digitValue (char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

bool isCharacter (long code)
{
    return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
}

// The length of the reference that follows an '&', its closing ';' included, or 0 when JUCE could not read it
// safely: it accepts the five predefined entities (in any case) and numeric references; a numeric one cut
// short makes it step over the end of the text, and one naming no character (zero, a surrogate, past
// U+10FFFF) puts text into a string that is not valid UTF-8 any more.
int referenceLength (const char* text, int bytes)
{
    for (const auto* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        if (startsWithIgnoringAsciiCase (text, bytes, entity))
            return (int) std::strlen (entity);

    if (bytes < 1 || text[0] != '#')
        return 0;

    const bool hex = bytes > 1 && (text[1] == 'x' || text[1] == 'X');
    const int mostDigits = hex ? 6 : 7; // enough for U+10FFFF
    long code = 0;
    int digits = 0;
    int i = hex ? 2 : 1;

    for (; i < bytes && text[i] != ';'; ++i)
    {
        const int digit = digitValue (text[i], hex); // a zero byte ends the text: no digit
        if (digit < 0 || ++digits > mostDigits)
            return 0;
        code = code * (hex ? 16 : 10) + digit;
    }

    return i < bytes && digits > 0 && isCharacter (code) ? i + 1 : 0;
}

enum class Inside
{
    text,
    openingTag,
    closingTag,
    declaration,
};
} // namespace

bool isSafeToParseAsXml (const char* text, int bytes, const XmlLimits& limits)
{
    // Malformed UTF-8 sends JUCE's character iteration past the end of the text.
    if (text == nullptr || bytes <= 0 || ! juce::CharPointer_UTF8::isValidString (text, bytes))
        return false;

    int start = 0;
    while (start < bytes && isXmlSpace (text[start]))
        ++start;

    int openings = 0, attributes = 0, depth = 0;
    auto inside = Inside::text;
    char quote = 0;

    for (int i = start; i < bytes && text[i] != 0; ++i)
    {
        const char c = text[i];

        if (c == '=' && ++attributes > limits.mostAttributes)
            return false;

        if (c == '&')
        {
            const int length = referenceLength (text + i + 1, bytes - i - 1);
            if (length == 0)
                return false;
            i += length;
            continue;
        }

        const char next = i + 1 < bytes ? text[i + 1] : 0;

        // Any "<!" (DOCTYPE, ENTITY, comment, CDATA) and any "<?" but a leading declaration, even inside a
        // quoted value: a session or settings file is written as the declaration and elements only.
        if (c == '<')
        {
            if (++openings > limits.mostTagOpenings)
                return false;
            if (next == '!' || (next == '?' && (i != start || ! startsWithIgnoringAsciiCase (text + i + 2, bytes - i - 2, "xml "))))
                return false;
        }

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            continue;
        }

        if (inside != Inside::text)
        {
            if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                if (inside == Inside::openingTag && text[i - 1] == '/')
                    depth = juce::jmax (0, depth - 1);
                inside = Inside::text;
            }
            continue;
        }

        if (c != '<')
            continue;

        if (next == '/')
        {
            // Never below zero: a stray closing tag must not buy room for deeper nesting later.
            depth = juce::jmax (0, depth - 1);
            inside = Inside::closingTag;
        }
        else if (next == '?')
        {
            inside = Inside::declaration;
        }
        else
        {
            if (++depth > limits.deepestNesting)
                return false;
            inside = Inside::openingTag;
        }
    }

    return true;
}
} // namespace plexa

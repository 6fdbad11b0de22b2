#pragma once

namespace plexa
{
/** How much markup a document may carry before JUCE's XML parser is allowed to read it. */
struct XmlLimits
{
    int mostTagOpenings; // every '<', wherever it stands
    int mostAttributes;  // every '=', wherever it stands
    int deepestNesting;  // elements open at once
};

/** One pass over text as JUCE's XML parser reads it: up to its first zero byte, at most `bytes`. True when
    the text is valid UTF-8, stays within `limits`, holds nothing but elements after an optional leading XML
    declaration, and every reference in it is complete and names a real character.

    JUCE 7's parser has no bounds of its own: it recurses once per nesting level (deep nesting overflows the
    stack of a host's thread), interns every attribute name in a process-wide pool (thousands of names take
    quadratic time), expands nested entities without limit, loops for ever on some stray processing
    instructions, and steps over the end of the text when a reference is cut short ("&#x" at the end). */
bool isSafeToParseAsXml (const char* text, int bytes, const XmlLimits& limits);
} // namespace plexa

#include "SessionState.h"

#include "FactoryPresets.h"

namespace nimb::session
{
namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int headerBytes = 8;

const juce::Identifier usingBAttribute { "usingB" };
const juce::Identifier mixLockAttribute { "mixLock" };
const juce::Identifier shownPresetAttribute { "kldrShownPreset" };
const juce::Identifier shownUserPresetAttribute { "kldrShownUserPreset" };
const juce::Identifier shownModifiedAttribute { "kldrShownModified" };
const juce::Identifier otherPresetAttribute { "kldrOtherSlotPreset" };
const juce::Identifier otherUserPresetAttribute { "kldrOtherSlotUserPreset" };
const juce::Identifier otherModifiedAttribute { "kldrOtherSlotModified" };

// The parser recurses once per nesting level and interns every attribute name
// in a process-wide pool, so deep nesting can overflow the host's stack and
// thousands of distinct names take quadratic time. A session holds about 80
// tags and 140 attributes; these bounds are far above that and far below harm.
constexpr int mostTagOpenings = 1024;
constexpr int mostAttributes = 4096;

bool startsWithIgnoringAsciiCase (const char* text, int bytes, const char* word)
{
    for (int i = 0; word[i] != 0; ++i)
        if (i >= bytes || text[i] == 0 || (text[i] | 0x20) != (word[i] | 0x20))
            return false;
    return true;
}

// One pass over the raw text, up to its first zero byte as JUCE reads it: the
// markup budget above, and nothing but elements after the XML declaration.
// A session is written as that declaration and elements only, and JUCE's
// parser has no bounds on the rest: it expands nested entities without limit
// (a few hundred bytes of DOCTYPE can exhaust memory), and a few hundred bytes
// of stray processing instructions ("<?...?>") among elements can keep it
// looping for ever. So any "<!" (DOCTYPE, ENTITY, comment, CDATA) and any "<?"
// but a leading declaration refuse the block.
bool isAcceptableMarkup (const char* text, int bytes)
{
    int openings = 0, attributes = 0;
    int start = 0;
    while (start < bytes && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
        ++start;

    for (int i = start; i < bytes && text[i] != 0; ++i)
    {
        if (text[i] == '=' && ++attributes > mostAttributes)
            return false;
        if (text[i] != '<')
            continue;
        if (++openings > mostTagOpenings)
            return false;
        const char next = i + 1 < bytes ? text[i + 1] : 0;
        if (next == '!' || (next == '?' && (i != start || ! startsWithIgnoringAsciiCase (text + i + 2, bytes - i - 2, "xml "))))
            return false;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes || sizeInBytes > largestBlock)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (textLength <= 0)
        return {};

    // Malformed UTF-8 sends JUCE's character iteration past the end of the text.
    const auto* bytes = static_cast<const char*> (data) + headerBytes;
    const int byteCount = juce::jmin (sizeInBytes - headerBytes, textLength);
    if (! juce::CharPointer_UTF8::isValidString (bytes, byteCount) || ! isAcceptableMarkup (bytes, byteCount))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (bytes, byteCount));
}

// Reads an attribute the way a value tree property converts to bool: "1",
// "true", "yes" or any non-zero integer; missing is false. Parsed here rather
// than by JUCE, whose integer parsing can overflow.
bool readFlag (const juce::XmlElement& root, const juce::Identifier& name)
{
    const auto text = root.getStringAttribute (name.toString()).trim();
    return ParameterTreeRebuilder::parseInteger (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}

// A recorded program outside the host's list would make the editor show a
// preset that does not exist, so it reads as none.
int readShownProgram (const juce::XmlElement& root, const juce::Identifier& name)
{
    if (! root.hasAttribute (name.toString()))
        return -1;

    const int program = ParameterTreeRebuilder::parseInteger (root.getStringAttribute (name.toString()));
    return program >= 0 && program <= presets::numFactoryPresets ? program : -1;
}

RecordedPreset::Shown readShown (const juce::XmlElement& root, const juce::Identifier& program,
                                 const juce::Identifier& userPreset, const juce::Identifier& modified)
{
    return { readShownProgram (root, program), root.getStringAttribute (userPreset.toString()), readFlag (root, modified) };
}

std::vector<const juce::XmlElement*> elementChildren (const juce::XmlElement& parent)
{
    std::vector<const juce::XmlElement*> children;
    for (const auto* child : parent.getChildIterator())
        if (! child->isTextElement())
            children.push_back (child);
    return children;
}
} // namespace

void write (const Document& document, juce::MemoryBlock& destination)
{
    juce::XmlElement root (rootType);
    root.setAttribute (usingBAttribute, document.slots.usingB ? "1" : "0");
    root.setAttribute (mixLockAttribute, document.slots.mixLock ? "1" : "0");

    if (document.shown.program >= 0)
        root.setAttribute (shownPresetAttribute, document.shown.program);
    if (document.shown.userPreset.isNotEmpty())
        root.setAttribute (shownUserPresetAttribute, document.shown.userPreset);
    if (document.shown.modified)
        root.setAttribute (shownModifiedAttribute, "1");

    if (document.otherShown.program >= 0)
        root.setAttribute (otherPresetAttribute, document.otherShown.program);
    if (document.otherShown.userPreset.isNotEmpty())
        root.setAttribute (otherUserPresetAttribute, document.otherShown.userPreset);
    if (document.otherShown.modified)
        root.setAttribute (otherModifiedAttribute, "1");

    root.addChildElement (document.slots.slotA.createXml().release());
    root.addChildElement (document.slots.slotB.createXml().release());

    juce::AudioProcessor::copyXmlToBinary (root, destination);
}

Restored read (const void* data, int sizeInBytes, const ParameterTreeRebuilder& rebuilder)
{
    Restored restored;
    const auto xml = parseBlock (data, sizeInBytes);
    if (xml == nullptr)
        return restored;

    if (xml->hasTagName (rootType))
    {
        const auto children = elementChildren (*xml);
        if (children.size() < 2 || ! rebuilder.isParameterSet (*children[0]) || ! rebuilder.isParameterSet (*children[1]))
            return restored;

        Document document;
        document.slots.usingB = readFlag (*xml, usingBAttribute);
        document.slots.mixLock = readFlag (*xml, mixLockAttribute);
        document.slots.slotA = rebuilder.rebuild (*children[0]);
        document.slots.slotB = rebuilder.rebuild (*children[1]);
        document.shown = readShown (*xml, shownPresetAttribute, shownUserPresetAttribute, shownModifiedAttribute);
        document.otherShown = readShown (*xml, otherPresetAttribute, otherUserPresetAttribute, otherModifiedAttribute);
        restored.document = std::move (document);
    }
    else if (rebuilder.isParameterSet (*xml))
    {
        restored.parameterSet = rebuilder.rebuild (*xml);
    }

    return restored;
}

} // namespace nimb::session

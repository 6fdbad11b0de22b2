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

// JUCE's parser expands nested entities without limit: a few hundred bytes of
// DOCTYPE can exhaust memory. Sessions never carry a DTD.
bool declaresDtdOrEntities (const juce::String& text)
{
    return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
}

// The parser recurses once per nesting level and interns every attribute name
// in a process-wide pool, so deep nesting can overflow the host's stack and
// thousands of distinct names take quadratic time. A session holds about 80
// tags and 140 attributes; these bounds are far above that and far below harm.
constexpr int mostTagOpenings = 1024;
constexpr int mostAttributes = 4096;

bool withinMarkupBudget (const char* text, int bytes)
{
    int openings = 0, attributes = 0;
    for (int i = 0; i < bytes && text[i] != 0; ++i)
        if ((text[i] == '<' && ++openings > mostTagOpenings) || (text[i] == '=' && ++attributes > mostAttributes))
            return false;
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
    if (! juce::CharPointer_UTF8::isValidString (bytes, byteCount) || ! withinMarkupBudget (bytes, byteCount))
        return {};

    const auto text = juce::String::fromUTF8 (bytes, byteCount);
    if (declaresDtdOrEntities (text))
        return {};

    return juce::parseXML (text);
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
int readShownProgram (const juce::XmlElement& root)
{
    if (! root.hasAttribute (shownPresetAttribute.toString()))
        return -1;

    const int program = ParameterTreeRebuilder::parseInteger (root.getStringAttribute (shownPresetAttribute.toString()));
    return program >= 0 && program <= presets::numFactoryPresets ? program : -1;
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
        document.shown.program = readShownProgram (*xml);
        document.shown.userPreset = xml->getStringAttribute (shownUserPresetAttribute.toString());
        restored.document = std::move (document);
    }
    else if (rebuilder.isParameterSet (*xml))
    {
        restored.parameterSet = rebuilder.rebuild (*xml);
    }

    return restored;
}

} // namespace nimb::session

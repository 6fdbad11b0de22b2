#include "SessionState.h"

#include "FactoryPresets.h"
#include "toolkit/ui/XmlPreScan.h"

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

// A session holds about 80 tags and 140 attributes and nests three deep; these
// bounds are far above that and far below harm to the parser or the host's
// thread.
constexpr plexa::XmlLimits sessionMarkup { 1024, 4096, 32 };

std::unique_ptr<juce::XmlElement> parseBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes || sizeInBytes > largestBlock)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (textLength <= 0)
        return {};

    const auto* bytes = static_cast<const char*> (data) + headerBytes;
    const int byteCount = juce::jmin (sizeInBytes - headerBytes, textLength);
    if (! plexa::isSafeToParseAsXml (bytes, byteCount, sessionMarkup))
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

// Each attribute only when it says something, so a session without a shown
// preset reads the same to older versions as it always did.
void writeShown (juce::XmlElement& root, const RecordedPreset::Shown& shown, const juce::Identifier& program,
                 const juce::Identifier& userPreset, const juce::Identifier& modified)
{
    if (shown.program >= 0)
        root.setAttribute (program, shown.program);
    if (shown.userPreset.isNotEmpty())
        root.setAttribute (userPreset, shown.userPreset);
    if (shown.modified)
        root.setAttribute (modified, "1");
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

    writeShown (root, document.shown, shownPresetAttribute, shownUserPresetAttribute, shownModifiedAttribute);
    writeShown (root, document.otherShown, otherPresetAttribute, otherUserPresetAttribute, otherModifiedAttribute);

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

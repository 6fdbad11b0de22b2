#include "SessionState.h"

#include "FactoryPresets.h"
#include "presets/PresetLimits.h"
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

// No user preset can have a longer name, and one that grows sixfold when
// escaped (">" as "&gt;") must not take a saved block past what a restore reads.
bool isStorableName (const juce::String& name)
{
    return static_cast<std::size_t> (name.length()) <= kalder::presets::kMaxNameCodePoints;
}

RecordedPreset::Shown readShown (const juce::XmlElement& root, const juce::Identifier& program,
                                 const juce::Identifier& userPreset, const juce::Identifier& modified)
{
    auto name = root.getStringAttribute (userPreset.toString());
    if (! isStorableName (name))
        name = {};
    return { readShownProgram (root, program), name, readFlag (root, modified) };
}

// Each attribute only when it says something, so a session without a shown
// preset reads the same to older versions as it always did.
void writeShown (juce::XmlElement& root, const RecordedPreset::Shown& shown, const juce::Identifier& program,
                 const juce::Identifier& userPreset, const juce::Identifier& modified)
{
    if (shown.program >= 0)
        root.setAttribute (program, shown.program);
    if (shown.userPreset.isNotEmpty() && isStorableName (shown.userPreset))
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

enum class Form
{
    none,
    document,     // the root with both slots' parameter sets first
    parameterSet, // an older block: one bare set
};

template <typename IsParameterSet>
Form formOf (const juce::XmlElement& xml, IsParameterSet&& isParameterSet)
{
    if (xml.hasTagName (rootType))
    {
        const auto children = elementChildren (xml);
        return children.size() >= 2 && isParameterSet (*children[0]) && isParameterSet (*children[1]) ? Form::document : Form::none;
    }
    return isParameterSet (xml) ? Form::parameterSet : Form::none;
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

    switch (formOf (*xml, [&rebuilder] (const juce::XmlElement& element) { return rebuilder.isParameterSet (element); }))
    {
        case Form::document:
        {
            const auto children = elementChildren (*xml);
            Document document;
            document.slots.usingB = readFlag (*xml, usingBAttribute);
            document.slots.mixLock = readFlag (*xml, mixLockAttribute);
            document.slots.slotA = rebuilder.rebuild (*children[0]);
            document.slots.slotB = rebuilder.rebuild (*children[1]);
            document.shown = readShown (*xml, shownPresetAttribute, shownUserPresetAttribute, shownModifiedAttribute);
            document.otherShown = readShown (*xml, otherPresetAttribute, otherUserPresetAttribute, otherModifiedAttribute);
            restored.document = std::move (document);
            break;
        }
        case Form::parameterSet:
            restored.parameterSet = rebuilder.rebuild (*xml);
            break;
        case Form::none:
            break;
    }

    return restored;
}

bool isRestorable (const void* data, int sizeInBytes)
{
    const auto xml = parseBlock (data, sizeInBytes);
    return xml != nullptr
        && formOf (*xml, [] (const juce::XmlElement& element) { return element.hasTagName (parameterSetType); }) != Form::none;
}

} // namespace nimb::session

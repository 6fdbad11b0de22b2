/*
 * Rebuilds a stored parameter set into a fresh ValueTree shaped like the live tree. The
 * constructor copies the current state once to learn the set and child type names, and records
 * each child whose id maps to a parameter, with its plain default and whether it is a choice or
 * switch. rebuild keeps the last value text per known id. It then emits one child per known
 * parameter in recorded order: the text parsed strictly, clamped, and rounded for stepped types,
 * or the default when absent or unreadable. parseInteger is a separate saturating integer reader.
 */
#include "ParameterTreeRebuilder.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace nimb
{
namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

bool isSteppedByIndex (const juce::RangedAudioParameter& parameter)
{
    // Choices and switches hold indices as plain values, which sanitised rounds to whole numbers.
    return dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}
} // namespace

std::optional<double> ParameterTreeRebuilder::parseNumber (const juce::String& text)
{
    const char* begin = text.toRawUTF8();
    const char* end = begin + std::strlen (begin);
    // Only these four ASCII whitespace characters are stripped, at either end.
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r'))
        --end;
    // from_chars rejects a leading plus, so one is dropped; "+-5" keeps its plus and then fails,
    // as does a lone "+".
    if (end - begin > 1 && *begin == '+' && begin[1] != '-')
        ++begin;

    double value = 0.0;
    // from_chars ignores the locale, so "0,5" stops early at the comma and fails instead of
    // reading as 0.5.
    const auto [stop, error] = std::from_chars (begin, end, value, std::chars_format::general);
    // Empty text, trailing characters, magnitudes a double cannot hold and the "nan" or "inf"
    // spellings that from_chars accepts all give nothing.
    if (begin == end || error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

int ParameterTreeRebuilder::parseInteger (const juce::String& text)
{
    const char* p = text.toRawUTF8();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    const bool negative = *p == '-';
    if (negative)
        ++p;

    // The magnitude saturates at 2^40, so the multiply never overflows long long. The clamp then
    // maps "99999999999999" to INT_MAX and "-99999999999" to INT_MIN.
    constexpr long long limit = 1LL << 40;
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min (limit, magnitude * 10 + (*p - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return static_cast<int> (juce::jlimit<long long> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
}

ParameterTreeRebuilder::ParameterTreeRebuilder (juce::AudioProcessorValueTreeState& tree)
{
    // The state's type names become the only tags rebuild accepts and emits.
    const auto layout = tree.copyState();
    setType = layout.getType();

    for (const auto& child : layout)
    {
        // Each child overwrites childType, so the last child's type is kept.
        childType = child.getType();
        const auto id = child.getProperty (idProperty).toString();
        // Children whose id names no parameter are left out of known.
        if (const auto* parameter = tree.getParameter (id))
            known.push_back ({ id, parameter, isSteppedByIndex (*parameter),
                               parameter->getNormalisableRange().convertFrom0to1 (parameter->getDefaultValue()) });
    }
}

float ParameterTreeRebuilder::sanitised (const Known& entry, const juce::String& storedText) const
{
    const auto& range = entry.parameter->getNormalisableRange();
    const float fallback = entry.fallback;

    // Not a finite number: the default, as for "nan" or "inf" (JUCE's own
    // clamping would let NaN through).
    const auto parsed = parseNumber (storedText);
    if (! parsed)
        return fallback;
    const double stored = *parsed;

    // Clamping in double before narrowing keeps a value like 1e300 from becoming infinity. On a
    // choice ranging 0..3, a stored 7.6 clamps to 3 and 1.6 rounds to 2.
    auto value = static_cast<float> (juce::jlimit<double> (range.start, range.end, stored));
    if (entry.steppedByIndex)
        value = std::round (value);
    return value;
}

juce::ValueTree ParameterTreeRebuilder::rebuild (const juce::XmlElement& stored) const
{
    // Later duplicates win, as they do when the parameter tree reads a set itself.
    std::vector<juce::String> storedText (known.size());
    std::vector<bool> present (known.size(), false);
    std::size_t next = 0;

    for (const auto* child : stored.getChildIterator())
    {
        // Children with another tag or no value attribute never count as present, even when their
        // id matches.
        if (! child->hasTagName (childType.toString()) || ! child->hasAttribute (valueProperty.toString()))
            continue;

        // Saved sets list the parameters in the tree's order, so the search
        // starts where the last one was found and usually ends at once.
        const auto id = child->getStringAttribute (idProperty.toString());
        for (std::size_t step = 0; step < known.size(); ++step)
        {
            // The wrap means an id out of order costs at most one full pass.
            const auto i = (next + step) % known.size();
            if (known[i].id == id)
            {
                storedText[i] = child->getStringAttribute (valueProperty.toString());
                present[i] = true;
                // next may equal known.size(); the modulo brings it back to 0.
                next = i + 1;
                break;
            }
        }
    }

    juce::ValueTree result (setType);
    for (std::size_t i = 0; i < known.size(); ++i)
    {
        // An absent parameter gets its default, never the value it holds now.
        const float value = present[i] ? sanitised (known[i], storedText[i]) : known[i].fallback;
        result.appendChild (juce::ValueTree (childType, { { idProperty, known[i].id }, { valueProperty, value } }), nullptr);
    }
    return result;
}

} // namespace nimb

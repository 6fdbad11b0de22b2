#include "ParameterTreeRebuilder.h"

#include <cmath>

namespace nimb
{
namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

bool isSteppedByIndex (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}
} // namespace

ParameterTreeRebuilder::ParameterTreeRebuilder (juce::AudioProcessorValueTreeState& tree)
{
    const auto layout = tree.copyState();
    setType = layout.getType();

    for (const auto& child : layout)
    {
        childType = child.getType();
        const auto id = child.getProperty (idProperty).toString();
        if (const auto* parameter = tree.getParameter (id))
            known.push_back ({ id, parameter });
    }
}

float ParameterTreeRebuilder::sanitised (const Known& entry, const juce::String& storedText) const
{
    const auto& parameter = *entry.parameter;
    const auto& range = parameter.getNormalisableRange();
    const float fallback = range.convertFrom0to1 (parameter.getDefaultValue());

    // getDoubleValue reads "nan", "inf" and overflowing exponents as non-finite
    // numbers, and JUCE's own clamping lets NaN through.
    const double stored = storedText.getDoubleValue();
    if (! std::isfinite (stored))
        return fallback;

    auto value = static_cast<float> (juce::jlimit<double> (range.start, range.end, stored));
    if (isSteppedByIndex (parameter))
        value = std::round (value);
    return value;
}

juce::ValueTree ParameterTreeRebuilder::rebuild (const juce::XmlElement& stored) const
{
    // Later duplicates win, as they do when the parameter tree reads a set itself.
    std::vector<juce::String> storedText (known.size());
    std::vector<bool> present (known.size(), false);

    for (const auto* child : stored.getChildIterator())
    {
        if (! child->hasTagName (childType.toString()) || ! child->hasAttribute (valueProperty.toString()))
            continue;

        const auto id = child->getStringAttribute (idProperty.toString());
        for (std::size_t i = 0; i < known.size(); ++i)
        {
            if (known[i].id == id)
            {
                storedText[i] = child->getStringAttribute (valueProperty.toString());
                present[i] = true;
                break;
            }
        }
    }

    juce::ValueTree result (setType);
    for (std::size_t i = 0; i < known.size(); ++i)
    {
        const auto& parameter = *known[i].parameter;
        const float value = present[i] ? sanitised (known[i], storedText[i])
                                       : parameter.getNormalisableRange().convertFrom0to1 (parameter.getDefaultValue());
        result.appendChild (juce::ValueTree (childType, { { idProperty, known[i].id }, { valueProperty, value } }), nullptr);
    }
    return result;
}

} // namespace nimb

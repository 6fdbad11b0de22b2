/*
 * Presents the processor's parameters to the shared preset code by index, in the order the
 * processor lists them, with normalised values. A preset load goes through setLoadedValue, which
 * sets the value and pins what the preset stored. currentValue then reports that stored value
 * while the parameter still holds what it was set to, or a host echo of it, and the parameter's
 * own value otherwise.
 */
#include "ProcessorPresetParameters.h"

namespace nimb
{

juce::AudioProcessorParameter* ProcessorPresetParameters::parameterAt (std::size_t index) const
{
    const auto& all = processor.getParameters();
    // An index past the end gives null, so the methods below return a pass-through value or do
    // nothing.
    return index < static_cast<std::size_t> (all.size()) ? all[static_cast<int> (index)] : nullptr;
}

std::vector<ProcessorPresetParameters::Parameter> ProcessorPresetParameters::parameters() const
{
    std::vector<Parameter> list;
    for (auto* parameter : processor.getParameters())
    {
        Parameter entry;
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            entry.id = withId->paramID.toStdString();
        // Under LV2 getBypassParameter returns null, so no entry is flagged there.
        entry.isBypass = parameter == processor.getBypassParameter();
        entry.isRanged = dynamic_cast<juce::RangedAudioParameter*> (parameter) != nullptr;
        entry.defaultValue = parameter->getDefaultValue();
        list.push_back (std::move (entry));
    }
    return list;
}

float ProcessorPresetParameters::currentValue (std::size_t index) const
{
    const auto* parameter = parameterAt (index);

    if (parameter == nullptr)
        return 0.0f;

    const auto value = parameter->getValue();

    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
        return loaded.read (index, *ranged, value);

    return value;
}

float ProcessorPresetParameters::roundTrip (std::size_t index, float value) const
{
    // Gives what the parameter would read back for value, such as a stepped choice snapped to its
    // grid.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameterAt (index)))
        return ranged->convertTo0to1 (ranged->convertFrom0to1 (value));
    return value;
}

void ProcessorPresetParameters::setValueNotifyingHost (std::size_t index, float value)
{
    if (auto* parameter = parameterAt (index))
        parameter->setValueNotifyingHost (value);
}

void ProcessorPresetParameters::setLoadedValue (std::size_t index, float stored, float value)
{
    if (auto* parameter = parameterAt (index))
    {
        parameter->setValueNotifyingHost (value);
        // Pinned after the set because pin records the plain value the parameter now holds;
        // pinning first would record the old value, and the pin would not hold.
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            loaded.pin (index, *ranged, stored);
    }
}

bool ProcessorPresetParameters::isMessageThread() const
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

} // namespace nimb

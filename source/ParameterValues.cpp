/*
 * Converts between a parameter's plain value and its normalised form so round trips land on the
 * exact plain value. plainValueOf asks the concrete type for what it keeps, normalisedHolding
 * searches near the normalised form for a float that converts back exactly, and echoedValue gives
 * the result of one trip out and back.
 */
#include "ParameterValues.h"

#include "presets/NearestFloat.h"

namespace nimb
{

float plainValueOf (const juce::RangedAudioParameter& parameter)
{
    if (const auto* floating = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floating->get();
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return static_cast<float> (choice->getIndex());
    if (const auto* toggle = dynamic_cast<const juce::AudioParameterBool*> (&parameter))
        return toggle->get() ? 1.0f : 0.0f;
    // Any other type falls back to the normalised round trip.
    return parameter.convertFrom0to1 (parameter.getValue());
}

float normalisedHolding (const juce::RangedAudioParameter& parameter, float plain)
{
    const float normalised = juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (plain));
    return kalder::presets::nearestFloatWhere (normalised, 8, [&] (float candidate) {
               return parameter.convertFrom0to1 (candidate) == plain;
           })
        .value_or (normalised);
}

float echoedValue (const juce::RangedAudioParameter& parameter, float plain)
{
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (plain));
}

} // namespace nimb

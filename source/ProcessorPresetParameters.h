#pragma once

#include "presets/PresetParameterHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace nimb
{

// The processor's parameters as the shared preset code sees them: by index
// in host order, with normalised values.
class ProcessorPresetParameters : public kalder::presets::ParameterHost
{
public:
    explicit ProcessorPresetParameters (juce::AudioProcessor& owner) noexcept : processor (owner) {}

    std::vector<Parameter> parameters() const override;
    float currentValue (std::size_t index) const override;
    float roundTrip (std::size_t index, float value) const override;
    void setValueNotifyingHost (std::size_t index, float value) override;
    bool isMessageThread() const override;

private:
    juce::AudioProcessorParameter* parameterAt (std::size_t index) const;

    juce::AudioProcessor& processor;
};

} // namespace nimb

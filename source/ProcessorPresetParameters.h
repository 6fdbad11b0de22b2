#pragma once

#include "presets/PresetParameterHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <unordered_map>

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
    void setLoadedValue (std::size_t index, float stored, float value) override;
    bool isMessageThread() const override;

private:
    juce::AudioProcessorParameter* parameterAt (std::size_t index) const;

    // A skewed range cannot hold every normalised value: PREDELAY's default, for one, reads back a float
    // step away. What a preset set is remembered with what the parameter then read, so saving again
    // writes the preset's own value for as long as nobody has moved the parameter since.
    struct Loaded
    {
        float stored, readBack;
    };

    juce::AudioProcessor& processor;
    std::unordered_map<std::size_t, Loaded> loaded;
};

} // namespace nimb

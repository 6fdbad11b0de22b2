#pragma once

#include "PinnedValues.h"
#include "presets/PresetParameterHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace nimb
{

// The processor's parameters as the shared preset code sees them: by index
// in host order, with normalised values.
class ProcessorPresetParameters : public kalder::presets::ParameterHost
{
public:
    // Build it once the processor's parameters exist.
    explicit ProcessorPresetParameters (juce::AudioProcessor& owner)
        : processor (owner), loaded (static_cast<std::size_t> (owner.getParameters().size()))
    {
    }

    std::vector<Parameter> parameters() const override;
    float currentValue (std::size_t index) const override;
    float roundTrip (std::size_t index, float value) const override;
    void setValueNotifyingHost (std::size_t index, float value) override;
    void setLoadedValue (std::size_t index, float stored, float value) override;
    bool isMessageThread() const override;

private:
    juce::AudioProcessorParameter* parameterAt (std::size_t index) const;

    juce::AudioProcessor& processor;
    // A skewed range cannot hold every normalised value: PREDELAY's default, for one, reads back a float
    // step away. What a preset set is pinned to the parameter, so saving again writes the preset's own
    // value for as long as nobody but a host sending it back has moved the parameter since.
    PinnedValues loaded;
};

} // namespace nimb

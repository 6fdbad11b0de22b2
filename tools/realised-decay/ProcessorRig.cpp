/*
 * Wraps one processor for offline runs. The constructor applies every field of a Setting as a
 * parameter, then fixes a stereo-in, stereo-out layout and prepares at the setting's rate and
 * block size. process() hands caller buffers to processBlock the way a host would.
 */
#include "realised-decay/ProcessorRig.h"

#include "Parameters.h"

namespace nimb::realised
{
ProcessorRig::ProcessorRig (const Setting& setting) : plugin (std::make_unique<NimbReverbAudioProcessor>())
{
    // Parameters are set in order: space, DECAY, the six band ratios, then the extras. An extra
    // with an ID already set overrides it, and the constructor ignores set()'s result, so unknown
    // extra IDs are skipped silently.
    set (nimb::param::space.toStdString(), (float) setting.space);
    set (nimb::param::decay.toStdString(), setting.decaySeconds);
    for (int band = 0; band < numBands; ++band)
        set (nimb::param::decayBandId (band).toStdString(), setting.contour[(size_t) band]);
    for (const auto& value : setting.extra)
        set (value.id, value.value);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // Layout, rate and block size are fixed before prepareToPlay, which receives the same rate and
    // block size.
    plugin->setBusesLayout (layout);
    plugin->setRateAndBufferSizeDetails (setting.rate, setting.hostBlock);
    plugin->prepareToPlay (setting.rate, setting.hostBlock);
}

bool ProcessorRig::set (const std::string& id, float plainValue)
{
    auto* parameter = plugin->getParameterTree().getParameter (id);
    if (parameter == nullptr)
        return false;
    // The plain value is converted to the parameter's 0..1 range before being set.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    return true;
}

void ProcessorRig::process (float* left, float* right, int count)
{
    float* channels[] = { left, right };
    // The buffer refers to the caller's two arrays rather than copying them, so the processed
    // audio replaces the input in place; no MIDI is passed.
    juce::AudioBuffer<float> block (channels, 2, count);
    juce::MidiBuffer midi;
    plugin->processBlock (block, midi);
}
} // namespace nimb::realised

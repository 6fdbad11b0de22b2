/*
 * Gives a test one parameter that belongs to an otherwise inert JUCE processor, so host gesture
 * and value calls on it reach the parameter's listeners. The constructor takes ownership of the
 * parameter and hands it to the processor, keeping a raw pointer for the test. Every audio,
 * program, state and editor override is empty or returns a fixed value.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace plexa::testing
{

// A processor that does nothing but own one parameter: host gestures are only
// legal on parameters that belong to a processor.
template <typename Parameter>
struct TestParameterHost : juce::AudioProcessor
{
    explicit TestParameterHost (std::unique_ptr<Parameter> owned)
    {
        // The raw pointer is taken before release because addParameter makes the processor the
        // owner, so `parameter` stays valid only as long as this host lives.
        parameter = owned.get();
        addParameter (owned.release());
    }

    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    Parameter* parameter = nullptr;
};

} // namespace plexa::testing

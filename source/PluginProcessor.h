#pragma once

#include "CompareSlots.h"
#include "HostProgramNotice.h"
#include "ParameterSnapshot.h"
#include "ParameterTreeRebuilder.h"
#include "ProcessorPresetParameters.h"
#include "PublishedReader.h"
#include "RecordedPreset.h"
#include "engine/NimbEngine.h"
#include "presets/PresetAdapter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class NimbReverbAudioProcessor : public juce::AudioProcessor,
                                 public juce::VST3ClientExtensions
{
public:
    NimbReverbAudioProcessor();
    ~NimbReverbAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    // A host's own bypass where it has no bypass parameter to set (LV2's
    // enable port): the same click-free crossfade to dry as BYPASS.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The VST3 host's component handler, through which a program picked in the
    // editor is announced (see HostProgramNotice).
    void setIComponentHandler (Steinberg::FUnknown* handler) override { programNotice.setComponentHandler (handler); }

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    // Published for the editor; written by the audio thread once per block.
    const nimb::dsp::Meters& getMeters() const noexcept { return engine.meters; }
    nimb::dsp::Meters& getMeters() noexcept { return engine.meters; }
    nimb::dsp::LightFifo& getLightFifo() noexcept { return engine.lightFifo; }
    // Whether `asker` (an editor or one of its components) is the one editor that drains the ring and
    // takes the meters' peaks; any other editor only looks. Message thread.
    bool consumesPublishedValues (juce::Component& asker) { return publishedReader.isReader (*this, asker); }
    int getNonFiniteCount() const noexcept { return engine.nonFiniteCount.load (std::memory_order_relaxed); }
    double getHostBpm() const noexcept { return hostBpm.load (std::memory_order_relaxed); }
    double getPublishedSampleRate() const noexcept { return publishedSampleRate.load (std::memory_order_relaxed); }
    /** How many blocks the host has had processed, counting on from any number: it stands still while
        the host stops calling, and what was last published is then out of date. */
    juce::uint32 getProcessedBlockCount() const noexcept { return processedBlocks.load (std::memory_order_relaxed); }

    // Asks the audio thread to silence the tails at the start of its next block.
    void requestReset() noexcept { resetPending.store (true, std::memory_order_release); }

    // A/B compare: the A and B buttons, the A/B shortcut and COPY. Each slot
    // keeps the preset it shows. The host hears of every change, so it counts
    // the session as changed.
    void setActiveSlot (bool useB);
    bool isUsingB() const noexcept { return slots.isUsingB(); }
    void copyToOtherSlot();

    // The LOCK button: MIX holds through slot switches and preset loads.
    void setMixLock (bool locked);
    bool isMixLocked() const noexcept { return slots.isMixLocked(); }

    // The preset box's choice of program `index`: applied even when it is the
    // current program (the settings may have moved since), shown, and the
    // host told of the program and the changed session.
    void chooseProgram (int index);

    // Tells the host that the session changed outside the parameters (the
    // slots, the MIX lock, the shown preset), and with `programChanged` that
    // its current program did. Message thread only, and never under the slot
    // lock: a host may answer by asking for the state.
    void announceStateChange (bool programChanged = false);

    // Factory preset `index` (0 to 42) with host-notifying sets, honouring the
    // MIX lock. Recording which preset the editor shows is the caller's part.
    void applyPreset (int index);

    // The preset each slot shows in the editor's preset box.
    nimb::RecordedPreset& getRecordedPreset() noexcept { return recordedPreset; }

    // Connects the user preset store to this processor: product "Nrv1" in
    // the folder "Nimb Reverb", bypass never stored, MIX kept on load while
    // the MIX lock is on. For the message thread.
    kalder::presets::Adapter makeUserPresetAdapter();

private:
    double readHostTempo() const noexcept;
    void announceToLv2HostOnce();
    void copyMonoInputToRight (juce::AudioBuffer<float>& buffer) const noexcept;
    void processAudio (juce::AudioBuffer<float>& buffer, bool hostBypassed);

    juce::AudioProcessorValueTreeState parameters;
    nimb::ParameterSnapshot snapshot;
    // The settings as of the latest block that reached a control step.
    nimb::dsp::BlockParameters blockParameters;
    nimb::dsp::NimbEngine engine;

    std::atomic<bool> resetPending { false };
    std::atomic<double> hostBpm { 0.0 };
    std::atomic<double> publishedSampleRate { 48000.0 };
    std::atomic<juce::uint32> processedBlocks { 0 };
    nimb::PublishedReader publishedReader { engine.meters };

    nimb::ParameterTreeRebuilder rebuilder;
    nimb::CompareSlots slots;
    nimb::RecordedPreset recordedPreset;
    nimb::HostProgramNotice programNotice;
    std::atomic<int> currentProgram { 0 };
    std::atomic<bool> parameterValuesAnnounced { false };
    nimb::ProcessorPresetParameters presetParameters { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbReverbAudioProcessor)
};

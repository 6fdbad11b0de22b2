#include "PluginProcessor.h"

#include "FactoryPresets.h"
#include "Parameters.h"
#include "SessionState.h"
#include "editor/window/PluginEditor.h"

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

NimbReverbAudioProcessor::NimbReverbAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", nimb::param::createLayout()),
      snapshot (parameters),
      rebuilder (parameters),
      slots (parameters),
      recordedPreset (parameters, [this] { return slots.isMixLocked(); })
{
}

NimbReverbAudioProcessor::~NimbReverbAudioProcessor() = default;

const juce::String NimbReverbAudioProcessor::getName() const { return "Nimb Reverb"; }

bool NimbReverbAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& input = layouts.getMainInputChannelSet();
    const auto& output = layouts.getMainOutputChannelSet();

    return isMonoOrStereo (input) && isMonoOrStereo (output) && input.size() <= output.size();
}

void NimbReverbAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    publishedSampleRate.store (sampleRate, std::memory_order_relaxed);
    engine.prepare (sampleRate, samplesPerBlock);
    announceToLv2HostOnce();
}

void NimbReverbAudioProcessor::announceToLv2HostOnce()
{
    // JUCE 7.0.5's LV2 wrapper sends a value to the host only when it changes,
    // so without this a host's controls and automation lanes start at 0. Its
    // instantiate prepares the processor once its parameter listener is in
    // place; announcing changes no value.
    if (wrapperType == wrapperType_LV2 && ! parameterValuesAnnounced.exchange (true))
        slots.announce();
}

void NimbReverbAudioProcessor::releaseResources() {}

double NimbReverbAudioProcessor::readHostTempo() const noexcept
{
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;

    return 0.0;
}

void NimbReverbAudioProcessor::copyMonoInputToRight (juce::AudioBuffer<float>& buffer) const noexcept
{
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() >= 2 && buffer.getNumSamples() > 0
        && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

void NimbReverbAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, false);
}

void NimbReverbAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The engine keeps running, so the tail is there when the host enables us again.
    processAudio (buffer, true);
}

void NimbReverbAudioProcessor::processAudio (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    const juce::ScopedNoDenormals noDenormals;

    copyMonoInputToRight (buffer);

    // A slot switch or a restored session clears the tail after a short fade
    // of the wet signal, so the switch itself never clicks.
    if (resetPending.exchange (false, std::memory_order_acq_rel))
        engine.fadeOutAndReset();

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    // The engine takes settings on its own control clock; a block too short
    // to reach it (hosts send single samples under automation) skips reading them.
    if (engine.readsParametersWithin (numSamples))
    {
        blockParameters = snapshot.read (readHostTempo());
        hostBpm.store (blockParameters.hostBpm, std::memory_order_relaxed);
    }

    // Either bypass crossfades to dry; the user's BYPASS stays as the user left it.
    auto settings = blockParameters;
    settings.bypass = settings.bypass || hostBypassed;

    engine.process (settings,
                    buffer.getWritePointer (0),
                    numChannels > 1 ? buffer.getWritePointer (1) : nullptr,
                    numSamples);

    // Channels beyond the stereo pair carry nothing of ours.
    for (int channel = 2; channel < numChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    processedBlocks.fetch_add (1, std::memory_order_relaxed);
}

double NimbReverbAudioProcessor::getTailLengthSeconds() const
{
    return snapshot.tailLengthSeconds (hostBpm.load (std::memory_order_relaxed));
}

juce::AudioProcessorParameter* NimbReverbAudioProcessor::getBypassParameter() const
{
    // JUCE 7.0.5's LV2 wrapper would set a bypass parameter from the host's
    // enable port on every block and send the host that value each time, so
    // the user's BYPASS could never stay on; without one it calls
    // processBlockBypassed while the host has us disabled.
    if (wrapperType == wrapperType_LV2)
        return nullptr;

    return parameters.getParameter (nimb::param::bypass);
}

juce::AudioProcessorEditor* NimbReverbAudioProcessor::createEditor()
{
    return new NimbReverbAudioProcessorEditor (*this);
}

// Program 0 is a neutral "Default" that changes nothing; programs 1 to 43
// are the factory presets.
int NimbReverbAudioProcessor::getNumPrograms() { return nimb::presets::numFactoryPresets + 1; }

int NimbReverbAudioProcessor::getCurrentProgram() { return currentProgram.load (std::memory_order_acquire); }

void NimbReverbAudioProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms() || index == getCurrentProgram())
        return;

    currentProgram.store (index, std::memory_order_release);

    if (index > 0)
        applyPreset (index - 1);

    // After the preset, so the settings it left are what the shown program is compared with.
    recordedPreset.showProgram (index);
}

void NimbReverbAudioProcessor::chooseProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    if (index != getCurrentProgram())
        setCurrentProgram (index);
    else if (index > 0)
        applyPreset (index - 1);

    // Picked here, "Default" is a preset like any other and loads the defaults, the first time or again.
    if (index == 0)
        nimb::presets::applyDefaults (parameters, isMixLocked());

    // After the values, so the settings they left are what the shown program is compared with.
    recordedPreset.showProgram (index);
    announceStateChange (true);
    programNotice.programChanged (index);
}

void NimbReverbAudioProcessor::announceStateChange (bool programChanged)
{
    updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withProgramChanged (programChanged).withNonParameterStateChanged (true));
}

const juce::String NimbReverbAudioProcessor::getProgramName (int index)
{
    if (index >= 1 && index < getNumPrograms())
        return nimb::presets::factory[static_cast<std::size_t> (index - 1)].name;
    return "Default";
}

void NimbReverbAudioProcessor::changeProgramName (int, const juce::String&) {}

void NimbReverbAudioProcessor::applyPreset (int index)
{
    nimb::presets::applyPreset (parameters, index, isMixLocked());
}

void NimbReverbAudioProcessor::setActiveSlot (bool useB)
{
    bool switched = false;
    {
        // The shown presets switch in the same step as the slots, so a state saved meanwhile keeps them paired.
        const juce::ScopedLock hold (slots.getLock());
        const bool leftSlotModified = recordedPreset.get().modified;
        switched = slots.setActive (useB);
        if (switched)
            recordedPreset.slotsSwitched (leftSlotModified);
    }

    if (switched)
    {
        slots.announce(); // outside the slot lock
        requestReset();
        announceStateChange();
    }
}

void NimbReverbAudioProcessor::copyToOtherSlot()
{
    {
        const juce::ScopedLock hold (slots.getLock());
        slots.copyToOther();
        recordedPreset.slotsCopied();
    }
    announceStateChange();
}

void NimbReverbAudioProcessor::setMixLock (bool locked)
{
    if (locked == slots.isMixLocked())
        return;

    slots.setMixLock (locked);
    announceStateChange();
}

void NimbReverbAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    nimb::session::Document document;
    {
        // The recorded preset is saved in the same step as the slots it describes.
        const juce::ScopedLock hold (slots.getLock());
        document = { slots.capture(), recordedPreset.get(), recordedPreset.getInactive() };
    }
    nimb::session::write (document, destData);
}

void NimbReverbAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = nimb::session::read (data, sizeInBytes, rebuilder);

    if (! restored.document && ! restored.parameterSet)
        return;

    {
        const juce::ScopedLock hold (slots.getLock());
        nimb::RecordedPreset::Shown shown, otherShown;

        if (restored.document)
        {
            slots.restore (restored.document->slots);
            shown = restored.document->shown;
            otherShown = restored.document->otherShown;
        }
        else
        {
            slots.restoreSingle (*restored.parameterSet);
        }

        // After the slots, so the active slot's restored settings are what its preset is compared with.
        recordedPreset.restore (shown, otherShown);

        // A host that sends its saved program again after the restore must not
        // lay that factory preset over the restored values.
        currentProgram.store (juce::jmax (0, shown.program), std::memory_order_release);
    }

    // Outside the slot lock: every parameter's value goes to the host, changed
    // or not, so a host that asks for the state while it is told never waits.
    slots.announce();
    requestReset();
    recordedPreset.noteRestore();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NimbReverbAudioProcessor();
}

kalder::presets::Adapter NimbReverbAudioProcessor::makeUserPresetAdapter()
{
    kalder::presets::Adapter adapter;
    adapter.parameters = &presetParameters;
    adapter.productCode = "Nrv1";
    adapter.productName = JucePlugin_Name;
    adapter.excludedIds = { nimb::param::bypass.toStdString() };
    adapter.skipOnLoad = [this, mixId = nimb::param::mix.toStdString()] (const std::string& id)
    { return id == mixId && isMixLocked(); };
    return adapter;
}

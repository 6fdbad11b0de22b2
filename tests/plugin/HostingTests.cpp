// Loads the built VST3 and LV2 bundles through JUCE's own hosting, as a host would.

#include "support/TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

struct ExpectedParameter
{
    const char* name;
    float defaultNormalised;
};

// Names as a host shows them and defaults on the normalised scale hosts store.
const ExpectedParameter expectedParameters[] = {
    { "Space", 0.0f }, { "Decay", 0.5f }, { "Size", 1.0f / 3.0f }, { "Predelay", 0.34913f },
    { "Predelay Sync", 0.0f }, { "Bloom", 0.5f }, { "Diffusion", 0.75f }, { "Mod Rate", 0.5f },
    { "Mod Depth", 0.35f }, { "Early/Late", 0.65f }, { "Era", 0.0f },
    { "Decay Low", 0.5f }, { "Decay Low Mid", 0.5f }, { "Decay Mid", 0.5f }, { "Decay High Mid", 0.5f },
    { "Decay High", 0.5f }, { "Decay Air", 0.5f }, { "Freeze", 0.0f }, { "Low Cut", 0.0f }, { "High Cut", 1.0f },
    { "Lo Tone", 0.5f }, { "Hi Tone", 0.5f }, { "Duck", 0.0f }, { "Duck Attack", 0.5f }, { "Duck Release", 0.5f },
    { "Nimb Bloom", 0.25f }, { "Interval", 0.0f }, { "Nimb Decay", 0.4f }, { "Nimb Tone", 0.5f },
    { "Width", 0.5f }, { "Mix", 0.25f }, { "Output", 0.5f }, { "Bypass", 0.0f },
};

struct Format
{
    const char* label;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    juce::String identifier;
    juce::String searchFolder;
};

std::vector<Format> builtFormats()
{
    const juce::File lv2Bundle (NIMB_LV2_BUNDLE);
    return {
        { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, NIMB_VST3_BUNDLE, {} },
        { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, NIMB_LV2_URI, lv2Bundle.getParentDirectory().getFullPathName() },
    };
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        const auto& format = GetParam();
        pluginFormat = format.create();
        if (format.searchFolder.isNotEmpty())
            pluginFormat->searchPathsForPlugins (juce::FileSearchPath (format.searchFolder), false, false);

        juce::OwnedArray<juce::PluginDescription> found;
        pluginFormat->findAllTypesForFile (found, format.identifier);
        ASSERT_EQ (found.size(), 1) << "no plug-in found at " << format.identifier;
        description = *found[0];

        juce::String error;
        instance = pluginFormat->createInstanceFromDescription (description, rate, block, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
        pluginFormat.reset();
    }

    juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const
    {
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return nullptr;
    }

    void setNormalised (const juce::String& name, float value) const
    {
        auto* parameter = parameterNamed (name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (value);
    }

    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input)
    {
        instance->prepareToPlay (rate, block);
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += block)
        {
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                           std::min (block, output.getNumSamples() - start));
            instance->processBlock (view, midi);
        }
        return output;
    }

    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_P (HostedPlugin, ShowsItsIdentityAndParametersInOrder)
{
    EXPECT_EQ (description.name, "Nimb Reverb");
    EXPECT_EQ (description.manufacturerName, "Kalder Audio");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance->getLatencySamples(), 0);

    const auto parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), 33);
    for (int i = 0; i < 33; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), expectedParameters[i].name) << "parameter " << i;
        EXPECT_NEAR (parameters[i]->getDefaultValue(), expectedParameters[i].defaultNormalised, 2.0e-3f)
            << expectedParameters[i].name;
        EXPECT_NEAR (parameters[i]->getValue(), expectedParameters[i].defaultNormalised, 2.0e-3f)
            << expectedParameters[i].name;
    }
}

TEST_P (HostedPlugin, AcceptsOnlyLayoutsThatKeepEveryInputChannel)
{
    const auto layoutOf = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (stereo, stereo)));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (stereo, mono)));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::create5point1(), stereo)));

    // VST3 hosts negotiate the arrangement; an LV2 bundle declares fixed stereo ports.
    if (juce::String (GetParam().label) == "VST3")
    {
        EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (mono, mono)));
        EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (mono, stereo)));
    }
}

TEST_P (HostedPlugin, MixZeroReturnsTheDrySignal)
{
    setNormalised ("Mix", 0.0f);
    juce::AudioBuffer<float> dry (2, 16384);
    nimb::test::fillNoise (dry, 11);
    const auto out = run (dry);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 4096; i < dry.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (channel, i), dry.getSample (channel, i)) << channel << ":" << i;
}

TEST_P (HostedPlugin, BypassReturnsTheDrySignalExactly)
{
    setNormalised ("Mix", 0.8f);
    setNormalised ("Output", 0.2f);
    setNormalised ("Bypass", 1.0f);
    juce::AudioBuffer<float> dry (2, 16384);
    nimb::test::fillNoise (dry, 12);
    const auto out = run (dry);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 4096; i < dry.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (channel, i), dry.getSample (channel, i)) << channel << ":" << i;
}

INSTANTIATE_TEST_SUITE_P (BuiltBundles, HostedPlugin, ::testing::ValuesIn (builtFormats()),
                          [] (const auto& info) { return std::string (info.param.label); });

// Loads the built VST3 and LV2 bundles through JUCE's own hosting, as a host would.

#include "PluginProcessor.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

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
        instance->prepareToPlay (rate, block);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
        pluginFormat.reset();
    }

    bool isVst3() const { return juce::String (GetParam().label) == "VST3"; }

    // The plug-in's own parameter of that name. An LV2 host adds a bypass
    // parameter of its own, also named "Bypass", which is skipped here.
    juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const
    {
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (100) == name && (isVst3() || parameter != instance->getBypassParameter()))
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

TEST_P (HostedPlugin, ShowsItsIdentityAndParametersWithDefaults)
{
    EXPECT_EQ (description.name, "Nimb Reverb");
    EXPECT_EQ (description.manufacturerName, "Kalder Audio");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance->getLatencySamples(), 0);

    // The reference is the processor itself, linked into this test.
    NimbReverbAudioProcessor reference;
    const auto expected = reference.getParameters();
    ASSERT_EQ (expected.size(), 33);

    for (int i = 0; i < expected.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (expected[i]);
        const auto name = ranged->getName (100);
        SCOPED_TRACE (name.toStdString());

        // VST3 keeps the host order and the skewed normalised scale; an LV2
        // host lists the bundle's parameters by URI and maps plain values linearly.
        auto* hosted = isVst3() ? instance->getParameters()[i] : parameterNamed (name);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getName (100), name);

        const auto& range = ranged->getNormalisableRange();
        const float plainDefault = range.convertFrom0to1 (ranged->getDefaultValue());
        const float expectedDefault = isVst3() ? ranged->getDefaultValue() : (plainDefault - range.start) / (range.end - range.start);
        EXPECT_NEAR (hosted->getDefaultValue(), expectedDefault, 1.0e-4f);
        EXPECT_NEAR (hosted->getValue(), expectedDefault, 1.0e-4f);
    }
}

TEST (LV2Bundle, DeclaresItsUriAndParametersInHostOrder)
{
    const juce::File bundle (NIMB_LV2_BUNDLE);
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_TRUE (manifest.contains ("<" NIMB_LV2_URI ">\n\ta lv2:Plugin")) << manifest;

    const auto dsp = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    const auto writable = dsp.fromFirstOccurrenceOf ("patch:writable", false, false).upToFirstOccurrenceOf (";", false, false);
    juce::StringArray declared;
    declared.addTokens (writable.removeCharacters (" \t\n"), ",", "");

    NimbReverbAudioProcessor reference;
    ASSERT_EQ (declared.size(), reference.getParameters().size());
    for (int i = 0; i < declared.size(); ++i)
        EXPECT_EQ (declared[i], "plug:" + dynamic_cast<juce::RangedAudioParameter*> (reference.getParameters()[i])->getParameterID());
}

TEST_P (HostedPlugin, AcceptsOnlyLayoutsThatKeepEveryInputChannel)
{
    const auto layoutOf = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    // Hosts negotiate layouts while the plug-in is inactive.
    instance->releaseResources();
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
    // A VST3 host drives the plug-in's bypass through the parameter the plug-in flags for it.
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> dry (2, 16384);
    nimb::test::fillNoise (dry, 12);
    const auto out = run (dry);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 4096; i < dry.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (channel, i), dry.getSample (channel, i)) << channel << ":" << i;
}

INSTANTIATE_TEST_SUITE_P (BuiltBundles, HostedPlugin, ::testing::ValuesIn (builtFormats()),
                          [] (const auto& info) { return std::string (info.param.label); });

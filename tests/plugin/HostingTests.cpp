// Loads the built VST3 and LV2 bundles through JUCE's own hosting, as a host would.

#include "PluginProcessor.h"
#include "SessionFixtures.h"
#include "support/BuiltPluginFormats.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <optional>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// The plug-in's own session block inside what a host format saves. JUCE's
// VST3 host keeps the component state base64-encoded in its binary XML, its
// LV2 host in a Turtle string; both use MemoryBlock's base64 form
// ("size.characters"), and the VST3 wrapper appends private data after the block.
class EmbeddedSession
{
public:
    static std::optional<EmbeddedSession> findIn (const juce::MemoryBlock& hostState)
    {
        EmbeddedSession found;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        {
            found.text = xml->toString();
            found.binaryXml = true;
        }
        else
        {
            found.text = juce::String::fromUTF8 (static_cast<const char*> (hostState.getData()), (int) hostState.getSize());
        }

        const juce::String alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        for (int start = 0; start < found.text.length();)
        {
            int end = start;
            while (end < found.text.length() && alphabet.containsChar (found.text[end]))
                ++end;

            juce::MemoryBlock decoded;
            if (end > start && decoded.fromBase64Encoding (found.text.substring (start, end)) && decoded.getSize() > 9
                && juce::ByteOrder::littleEndianInt (decoded.getData()) == 0x21324356)
            {
                const auto sessionSize = 9 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (decoded.getData(), 4));
                if (sessionSize > decoded.getSize())
                    return std::nullopt;
                found.session = juce::MemoryBlock (decoded.getData(), sessionSize);
                found.trailer = juce::MemoryBlock (juce::addBytesToPointer (decoded.getData(), sessionSize), decoded.getSize() - sessionSize);
                found.start = start;
                found.end = end;
                return found;
            }
            start = end + 1;
        }
        return std::nullopt;
    }

    // The host's state with another session block in place of this one.
    juce::MemoryBlock withSession (const juce::MemoryBlock& newSession) const
    {
        juce::MemoryBlock payload (newSession);
        payload.append (trailer.getData(), trailer.getSize());
        const auto newText = text.replaceSection (start, end - start, payload.toBase64Encoding());

        juce::MemoryBlock result;
        if (binaryXml)
            juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (newText), result);
        else
            result.append (newText.toRawUTF8(), newText.getNumBytesAsUTF8());
        return result;
    }

    juce::MemoryBlock session;

private:
    juce::String text;
    bool binaryXml = false;
    int start = 0, end = 0;
    juce::MemoryBlock trailer;
};

// Plain values per parameter ID of slot 0 (A) or 1 (B) in a saved session.
std::map<juce::String, float> slotValues (NimbReverbAudioProcessor& processor, int slot)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    std::map<juce::String, float> values;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    for (const auto* param : xml->getChildElement (slot)->getChildIterator())
        values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
    return values;
}

using nimb::test::builtFormats;
using nimb::test::Format;
using nimb::test::lv2BundleUnderTest;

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
    const auto bundle = lv2BundleUnderTest();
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

TEST (LV2Bundle, LabelsSteppedParametersWithValuesInTheirOwnRange)
{
    // A host sends a labelled value as it is, in the parameter's own units: on
    // SPACE (0 to 7) "Plate" must be 2, not the normalised 0.285714 (Hall).
    const auto dsp = lv2BundleUnderTest().getChildFile ("dsp.ttl").loadFileAsString();
    NimbReverbAudioProcessor reference;
    int stepped = 0;

    for (auto* parameter : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const int steps = ranged->getNumSteps();
        if (! ranged->isDiscrete() || steps < 2 || steps >= 1000)
            continue;
        ++stepped;

        const auto id = ranged->getParameterID();
        SCOPED_TRACE (id.toStdString());
        const auto description = dsp.fromFirstOccurrenceOf ("plug:" + id + "\n", false, false).upToFirstOccurrenceOf (" .\n", false, false);
        ASSERT_TRUE (description.contains ("lv2:scalePoint")) << description;
        const auto& range = ranged->getNormalisableRange();

        auto rest = description.fromFirstOccurrenceOf ("lv2:scalePoint", false, false);
        for (int i = 0; i < steps; ++i)
        {
            const auto normalised = (float) i / (float) (steps - 1);
            const auto label = rest.fromFirstOccurrenceOf ("rdfs:label \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            const auto value = rest.fromFirstOccurrenceOf ("rdf:value ", false, false).upToFirstOccurrenceOf (" ;", false, false);
            EXPECT_EQ (label, ranged->getText (normalised, 1024)) << i;
            EXPECT_EQ (value.getFloatValue(), ranged->convertFrom0to1 (normalised)) << label << " is " << value;
            EXPECT_TRUE (value.getFloatValue() >= range.start && value.getFloatValue() <= range.end) << label;
            rest = rest.fromFirstOccurrenceOf ("rdf:value ", false, false);
        }
    }
    EXPECT_EQ (stepped, 6); // space, predelaySync, era, freeze, nimbInterval, bypass
}

TEST_P (HostedPlugin, RestoredSwitchesReadBackTheSavedValueWhereverTheHostLeftThem)
{
    if (! isVst3())
        GTEST_SKIP() << "JUCE's LV2 host learns values only from the plug-in's audio thread";

    // As a plug-in validator does: save, set values between the steps, restore.
    auto* freeze = parameterNamed ("Freeze");
    auto* space = parameterNamed ("Space");
    ASSERT_NE (freeze, nullptr);
    freeze->setValueNotifyingHost (0.0f);
    space->setValueNotifyingHost (2.0f / 7.0f);
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    freeze->setValueNotifyingHost (0.27f);
    space->setValueNotifyingHost (0.33f);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (freeze->getValue(), 0.0f);
    EXPECT_FLOAT_EQ (space->getValue(), 2.0f / 7.0f);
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

TEST_P (HostedPlugin, SessionStateComesBackInAFreshInstance)
{
    // A session with both slots, B active, the MIX lock and a recorded preset,
    // made by the processor itself and handed to the bundle inside the host's state.
    NimbReverbAudioProcessor reference;
    const auto setPattern = [&reference] (int seed) {
        int i = 0;
        for (auto* parameter : reference.getParameters())
            parameter->setValueNotifyingHost ((float) ((seed * 37 + ++i * 11) % 97) / 96.0f);
    };
    setPattern (1);
    reference.setActiveSlot (true);
    setPattern (2);
    reference.setMixLock (true);
    reference.getRecordedPreset().set ({ 12, "Night Plate" });
    juce::MemoryBlock session;
    reference.getStateInformation (session);

    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);
    const auto embedded = EmbeddedSession::findIn (hostState);
    ASSERT_TRUE (embedded.has_value()) << "no session block in the host's state";
    const auto handedOver = embedded->withSession (session);
    instance->setStateInformation (handedOver.getData(), (int) handedOver.getSize());

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    juce::String error;
    auto fresh = pluginFormat->createInstanceFromDescription (description, rate, block, error);
    ASSERT_NE (fresh, nullptr) << error;
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedByFresh;
    fresh->getStateInformation (savedByFresh);

    const auto cameBack = EmbeddedSession::findIn (savedByFresh);
    ASSERT_TRUE (cameBack.has_value()) << "no session block in the fresh instance's state";
    NimbReverbAudioProcessor decoded;
    decoded.setStateInformation (cameBack->session.getData(), (int) cameBack->session.getSize());
    ASSERT_EQ (decoded.getRecordedPreset().getRestoreCount(), 1);

    EXPECT_TRUE (decoded.isUsingB());
    EXPECT_TRUE (decoded.isMixLocked());
    EXPECT_EQ (decoded.getRecordedPreset().get().program, 12);
    EXPECT_EQ (decoded.getRecordedPreset().get().userPreset, "Night Plate");

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto expected = slotValues (reference, slot);
        const auto actual = slotValues (decoded, slot);
        ASSERT_EQ (actual.size(), expected.size());
        for (const auto& [id, value] : expected)
        {
            auto* parameter = reference.getParameterTree().getParameter (id);
            EXPECT_NEAR (parameter->convertTo0to1 (actual.at (id)), parameter->convertTo0to1 (value), 1.0e-4f)
                << "slot " << slot << " " << id;
        }
    }
}

TEST_P (HostedPlugin, ListsFortyFourProgramsWithDefaultFirst)
{
    NimbReverbAudioProcessor reference;
    ASSERT_EQ (instance->getNumPrograms(), 44);

    juce::StringArray hosted, expected;
    for (int i = 0; i < 44; ++i)
    {
        hosted.add (instance->getProgramName (i));
        expected.add (reference.getProgramName (i));
    }

    // A VST3 host keeps the plug-in's program order; an LV2 host lists the
    // bundle's presets in its own order, so there only the names must agree.
    if (! isVst3())
    {
        hosted.sort (false);
        expected.sort (false);
    }
    EXPECT_EQ (hosted, expected);
    if (isVst3())
    {
        EXPECT_EQ (instance->getProgramName (0), "Default");
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltBundles, HostedPlugin, ::testing::ValuesIn (builtFormats()),
                          [] (const auto& info) { return std::string (info.param.label); });

TEST_P (HostedPlugin, SaveRestoreSaveKeepsTheSessionBytesInFreshInstances)
{
    // Each setting goes in as a session block inside the host's state; then,
    // three times over, the state is saved, restored into a fresh instance
    // whose every parameter the host sets to the value it reads back (as hosts
    // do after a restore), and saved again.
    const auto settings = nimb::test::settingsToKeep();
    for (std::size_t s = 0; s < settings.size(); ++s)
    {
        SCOPED_TRACE (settings[s].label);
        const auto slotA = nimb::test::picked (settings[s].pick);
        const auto slotB = nimb::test::picked (settings[(s + 1) % settings.size()].pick);

        juce::MemoryBlock hostState;
        instance->getStateInformation (hostState);
        const auto embedded = EmbeddedSession::findIn (hostState);
        ASSERT_TRUE (embedded.has_value()) << "no session block in the host's state";
        auto state = embedded->withSession (nimb::test::sessionWith (slotA, slotB, s % 2 == 1));

        std::optional<juce::MemoryBlock> first, firstHostState;
        for (int cycle = 0; cycle <= 3; ++cycle)
        {
            juce::String error;
            auto fresh = pluginFormat->createInstanceFromDescription (description, rate, block, error);
            ASSERT_NE (fresh, nullptr) << error;
            fresh->prepareToPlay (rate, block);
            fresh->setStateInformation (state.getData(), (int) state.getSize());
            // An LV2 host hears of the restored values from the plug-in's audio
            // thread, so it sends them back once a block has run.
            juce::AudioBuffer<float> silence (2, block);
            juce::MidiBuffer midi;
            silence.clear();
            fresh->processBlock (silence, midi);
            for (auto* parameter : fresh->getParameters())
                parameter->setValueNotifyingHost (parameter->getValue());
            silence.clear();
            fresh->processBlock (silence, midi);

            fresh->getStateInformation (state);
            const auto session = EmbeddedSession::findIn (state);
            ASSERT_TRUE (session.has_value()) << "cycle " << cycle;
            if (! first)
            {
                first = session->session;
                EXPECT_EQ (nimb::test::differences (nimb::test::storedValues (*first, 0), slotA), "");
                EXPECT_EQ (nimb::test::differences (nimb::test::storedValues (*first, 1), slotB), "");
            }
            const int active = s % 2 == 1 ? 1 : 0;
            ASSERT_EQ (nimb::test::differences (nimb::test::storedValues (session->session, active),
                                                nimb::test::storedValues (*first, active)), "") << "cycle " << cycle;
            ASSERT_TRUE (session->session == *first) << "cycle " << cycle;
            // What the host keeps around the block comes back the same too.
            if (! firstHostState)
                firstHostState = state;
            EXPECT_TRUE (state == *firstHostState) << "cycle " << cycle;
            fresh->releaseResources();
        }
    }
}

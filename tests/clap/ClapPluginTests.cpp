// Loads the built .clap through the CLAP C API, as a CLAP host would, and holds
// what it offers against the processor linked into this test.

#include "clap/BuiltClap.h"
#include "PluginProcessor.h"
#include "SessionState.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

namespace
{
using nimb::test::ClapInstance;
using nimb::test::ParameterEvent;

// Sample rate for every activation, and the factor that turns the processor's tail from seconds
// into frames: a 2.5 s tail at 48000 Hz is 120000 frames.
constexpr double rate = 48000.0;
// The largest block any test sends, equal to the largest size tried in the block-size test, so
// every process call fits within the maxFrames given to activate.
constexpr uint32_t maxBlock = 4096;

// Settings away from the defaults, as normalised values by parameter ID.
const std::vector<std::pair<const char*, float>> settings {
    { "space", 2.0f / 7.0f }, { "decay", 0.6f }, { "mix", 0.4f }, { "width", 0.8f }, { "predelay", 0.3f }, { "loTone", 0.7f },
};

// Gives the reference processor the same normalised values that settingEvents sends to the CLAP
// instance as events, so both sides start from one configuration.
void applySettings (NimbReverbAudioProcessor& processor)
{
    // setValueNotifyingHost takes the normalised value, so the table is used as it stands, with no
    // conversion from plain units.
    for (const auto& [id, value] : settings)
        processor.getParameterTree().getParameter (id)->setValueNotifyingHost (value);
}

// Runs `signal` through the plug-in in blocks of `block` frames; `firstEvents` ride on the first.
juce::AudioBuffer<float> runClap (ClapInstance& instance, const juce::AudioBuffer<float>& signal, int block,
                                  const std::vector<ParameterEvent>& firstEvents = {})
{
    // Works on a copy so the plug-in can process in place while `signal` stays the untouched dry
    // input that callers compare against.
    juce::AudioBuffer<float> buffer (signal);
    // The last block may be short: 12000 frames in blocks of 7 gives 1714 full blocks and then one
    // block of 2 frames.
    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        const auto frames = (uint32_t) std::min (block, buffer.getNumSamples() - start);
        // Events go only with the first block and every later block gets an empty list, so each
        // setting reaches the plug-in once, at frame 0.
        instance.process (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), frames,
                          start == 0 ? firstEvents : std::vector<ParameterEvent> {});
    }
    return buffer;
}

juce::AudioBuffer<float> runProcessor (NimbReverbAudioProcessor& processor, const juce::AudioBuffer<float>& signal, int block)
{
    juce::AudioBuffer<float> buffer (signal);
    // Stays empty for the whole run; processBlock needs a MIDI buffer, but this effect is given no
    // notes.
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        // A view over the buffer's own channel pointers, offset by `start`, so processBlock writes
        // into `buffer` in place. The block lengths match runClap's, so both sides see identical
        // splits.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, std::min (block, buffer.getNumSamples() - start));
        processor.processBlock (view, midi);
    }
    return buffer;
}

// Noise fills the first 2000 frames, or the whole signal if it is shorter, and the rest is
// silence, so most of the output is reverb tail. The fixed seed 7 gives both paths the same input.
juce::AudioBuffer<float> burstThenSilence (int length)
{
    juce::AudioBuffer<float> signal (2, length);
    signal.clear();
    // std::min keeps the burst within short signals such as the 512-frame warm-up runs.
    juce::AudioBuffer<float> burst (2, std::min (length, 2000));
    nimb::test::fillNoise (burst, 7);
    for (int channel = 0; channel < 2; ++channel)
        signal.copyFrom (channel, 0, burst, channel, 0, burst.getNumSamples());
    return signal;
}

// Each test gets a fresh CLAP instance of the built module, plus an unprepared reference processor
// used for parameter names, defaults, texts and ranges.
class ClapPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& module = nimb::test::builtClap();
        // ASSERT in SetUp aborts SetUp, so the test body does not run against a module that failed
        // to load.
        ASSERT_TRUE (module.isLoaded()) << module.error();
        instance = std::make_unique<ClapInstance> (module, NIMB_CLAP_ID);
        ASSERT_TRUE (instance->isCreated());

        // Maps names to CLAP ids, because the tests reach CLAP parameters only through the
        // processor's parameter names (see idOf).
        for (const auto& info : instance->parameters())
            idByName[info.name] = info.id;
    }

    void TearDown() override
    {
        // Any test fails if the plug-in reported host misbehaviour during it; the message shows
        // only the first report.
        if (instance != nullptr && ! instance->misbehaviourReports.empty())
            ADD_FAILURE() << "the plug-in says the host misbehaved: " << instance->misbehaviourReports.front();
    }

    // The plug-in's CLAP parameter for one of the processor's parameters, found by name.
    clap_id idOf (const char* parameterId)
    {
        auto* parameter = reference.getParameterTree().getParameter (parameterId);
        // The name is cut to CLAP_NAME_SIZE to match the fixed-size name field of clap_param_info.
        // at() throws if no CLAP parameter has that name.
        return idByName.at (parameter->getName (CLAP_NAME_SIZE).toStdString());
    }

    std::vector<ParameterEvent> settingEvents()
    {
        std::vector<ParameterEvent> events;
        for (const auto& [id, value] : settings)
            events.push_back ({ 0, idOf (id), value });
        return events;
    }

    NimbReverbAudioProcessor reference;
    std::unique_ptr<ClapInstance> instance;
    std::map<std::string, clap_id> idByName;
};
} // namespace

TEST_F (ClapPlugin, DescribesItselfAsAStereoReverbEffect)
{
    const auto& module = nimb::test::builtClap();
    // The factory must hold exactly one plug-in, so index 0 is the only descriptor to check.
    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);
    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
    ASSERT_NE (descriptor, nullptr);

    EXPECT_STREQ (descriptor->id, "audio.kalder.nimbreverb");
    EXPECT_STREQ (descriptor->name, "Nimb Reverb");
    EXPECT_STREQ (descriptor->vendor, "Kalder Audio");
    EXPECT_STREQ (descriptor->version, JucePlugin_VersionString);

    std::set<std::string> features;
    // CLAP's feature list is a null-terminated array of strings, so the walk stops at the first
    // null pointer.
    for (auto* feature = descriptor->features; *feature != nullptr; ++feature)
        features.insert (*feature);
    EXPECT_EQ (features, (std::set<std::string> { "audio-effect", "reverb", "stereo" }));

    // One stereo bus each way that may share its buffers; no note ports.
    const auto* ports = instance->extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    // Checks the input side and then the output side with the same expectations.
    for (const bool input : { true, false })
    {
        ASSERT_EQ (ports->count (instance->plugin, input), 1u);
        clap_audio_port_info info {};
        ASSERT_TRUE (ports->get (instance->plugin, 0, input, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        // A valid in_place_pair means the host may hand this port the same buffers as its
        // counterpart, which is what runClap relies on.
        EXPECT_NE (info.in_place_pair, CLAP_INVALID_ID);
    }
    const auto* notes = instance->extension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notes, nullptr);
    // Input and output note-port counts are summed, so a port on either side fails the check.
    EXPECT_EQ (notes->count (instance->plugin, true) + notes->count (instance->plugin, false), 0u);
}

TEST_F (ClapPlugin, OffersTheThirtyThreeParametersWithTheProcessorsDefaultsAndTexts)
{
    const auto infos = instance->parameters();
    // Both counts are checked so a name match for each reference parameter also covers the whole
    // CLAP list.
    ASSERT_EQ (infos.size(), 33u);
    ASSERT_EQ (reference.getParameters().size(), 33);

    for (auto* parameter : reference.getParameters())
    {
        const auto name = parameter->getName (CLAP_NAME_SIZE).toStdString();
        SCOPED_TRACE (name);
        const auto found = std::find_if (infos.begin(), infos.end(), [&] (const auto& info) { return name == info.name; });
        ASSERT_NE (found, infos.end());

        // The wrapper hands hosts JUCE's normalised scale, as VST3 does: the
        // same skew for automation, the processor's own texts for display.
        EXPECT_EQ (found->min_value, 0.0);
        EXPECT_EQ (found->max_value, 1.0);
        // Exact equality holds because a float default widened to double is exact, and the wrapper
        // reports the normalised value unchanged.
        EXPECT_EQ (found->default_value, (double) parameter->getDefaultValue());
        EXPECT_EQ (instance->value (found->id), (double) parameter->getDefaultValue());
        EXPECT_TRUE (found->flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ ((found->flags & CLAP_PARAM_IS_STEPPED) != 0, parameter->isBoolean());
        EXPECT_EQ ((found->flags & CLAP_PARAM_IS_BYPASS) != 0, parameter == reference.getBypassParameter());

        // Spot values across the normalised range plus the default; each is turned to text and
        // parsed back.
        for (const double value : { 0.0, 0.3, 0.5, 0.77, 1.0, (double) parameter->getDefaultValue() })
        {
            const auto text = instance->text (found->id, value);
            EXPECT_EQ (text, parameter->getText ((float) value, CLAP_NAME_SIZE).toStdString()) << "at " << value;

            double parsed = -1.0;
            ASSERT_TRUE (instance->extension<clap_plugin_params> (CLAP_EXT_PARAMS)->text_to_value (instance->plugin, found->id, text.c_str(), &parsed));
            // The round trip is judged against the processor's own parsing of the same text,
            // within 1e-6.
            EXPECT_NEAR (parsed, parameter->getValueForText (text), 1.0e-6) << "from " << text;
        }
    }

    // The texts are the user's own words, not numbers on the normalised scale.
    EXPECT_EQ (instance->text (idOf ("space"), 2.0 / 7.0), "Plate");
}

TEST_F (ClapPlugin, ProcessesExactlyAsTheProcessorInEveryBlockSize)
{
    // 12000 frames: 2000 frames of noise, then 10000 frames of silence that carry the tail.
    const auto signal = burstThenSilence (12000);

    // Sizes of 1 and 7 split the signal into odd pieces, while 4096 equals maxBlock.
    for (const int block : { 1, 7, 64, 480, 4096 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        // A fresh plug-in and processor for each block size, so no reverb state carries over from
        // one size to the next.
        ClapInstance plugin (nimb::test::builtClap(), NIMB_CLAP_ID);
        NimbReverbAudioProcessor processor;
        ASSERT_TRUE (plugin.activate (rate, maxBlock));
        processor.prepareToPlay (rate, (int) maxBlock);
        applySettings (processor);

        const auto played = runClap (plugin, signal, block, settingEvents());
        const auto expected = runProcessor (processor, signal, block);

        float largestDifference = 0.0f, largestWet = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < signal.getNumSamples(); ++i)
            {
                largestDifference = std::max (largestDifference, std::abs (played.getSample (channel, i) - expected.getSample (channel, i)));
                largestWet = std::max (largestWet, std::abs (expected.getSample (channel, i) - signal.getSample (channel, i)));
            }
        // Requires bit-for-bit equality, not closeness.
        EXPECT_EQ (largestDifference, 0.0f);
        // Measures how far the processor's output moves from the dry input; without this, two
        // silent or pass-through outputs would also compare equal.
        EXPECT_GT (largestWet, 0.01f) << "the reverb did nothing, so the comparison shows nothing";
    }
}

TEST_F (ClapPlugin, ReportsTheProcessorsLatencyAndTailAndAnEndlessTailWhileFrozen)
{
    ASSERT_TRUE (instance->activate (rate, maxBlock));
    reference.prepareToPlay (rate, (int) maxBlock);
    applySettings (reference);
    // One block carries the settings events, so latency and tail are read with the same settings
    // applied to both sides.
    runClap (*instance, burstThenSilence (512), 512, settingEvents());

    EXPECT_EQ (instance->latency(), (uint32_t) reference.getLatencySamples());
    const auto tailSeconds = reference.getTailLengthSeconds();
    ASSERT_TRUE (std::isfinite (tailSeconds));
    // The CLAP tail is in frames: the processor's seconds times 48000, rounded to the nearest
    // frame.
    EXPECT_EQ (instance->tail(), (uint32_t) std::lround (tailSeconds * rate));

    // FREEZE holds the tail for ever; CLAP says so with INT32_MAX or more.
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    // FREEZE reaches the plug-in as an event in a silent block, while the reference gets it
    // directly.
    instance->process (block.getWritePointer (0), block.getWritePointer (1), 64, { { 0, idOf ("freeze"), 1.0 } });
    reference.getParameterTree().getParameter ("freeze")->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (std::isinf (reference.getTailLengthSeconds()));
    EXPECT_GE (instance->tail(), (uint32_t) INT32_MAX);
}

TEST_F (ClapPlugin, TheHostsBypassButtonIsBypassAndLeavesTheDrySignalUntouched)
{
    // Hosts put their own bypass button on the one parameter marked for it.
    std::vector<clap_param_info> marked;
    for (const auto& info : instance->parameters())
        if (info.flags & CLAP_PARAM_IS_BYPASS)
            marked.push_back (info);
    // Exactly one parameter may carry the bypass flag.
    ASSERT_EQ (marked.size(), 1u);
    EXPECT_STREQ (marked[0].name, "Bypass");
    EXPECT_TRUE (marked[0].flags & CLAP_PARAM_IS_STEPPED);

    ASSERT_TRUE (instance->activate (rate, maxBlock));
    juce::AudioBuffer<float> noise (2, 24000);
    nimb::test::fillNoise (noise, 3);

    // Reverberating first, then the host's button pressed: once the crossfade
    // has settled the input passes bit for bit.
    const auto reverberated = runClap (*instance, noise, 512);
    // Only the last sample is compared: after 24000 frames of reverberation it must differ from
    // the dry input.
    EXPECT_NE (reverberated.getSample (0, noise.getNumSamples() - 1), noise.getSample (0, noise.getNumSamples() - 1));
    // The same noise runs again on the same instance, with bypass switched on at frame 0 of its
    // first block.
    const auto bypassed = runClap (*instance, noise, 512, { { 0, marked[0].id, 1.0 } });
    EXPECT_EQ (instance->value (marked[0].id), 1.0);

    // Only the last 4800 frames (0.1 s at 48 kHz) must match; the 19200 frames before them give
    // the crossfade time to settle.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = noise.getNumSamples() - 4800; i < noise.getNumSamples(); ++i)
            ASSERT_EQ (bypassed.getSample (channel, i), noise.getSample (channel, i)) << "channel " << channel << ", sample " << i;
}

TEST_F (ClapPlugin, RestoresItsSavedStateExactly)
{
    ASSERT_TRUE (instance->activate (rate, maxBlock));
    runClap (*instance, burstThenSilence (512), 512, settingEvents());
    const auto saved = instance->saveState();
    ASSERT_FALSE (saved.empty());

    // The restored instance is never activated, so the state loads while it is inactive.
    ClapInstance restored (nimb::test::builtClap(), NIMB_CLAP_ID);
    ASSERT_TRUE (restored.isCreated());
    ASSERT_TRUE (restored.loadState (saved));

    // Saving again must give the same bytes, not just equal values.
    EXPECT_EQ (restored.saveState(), saved);
    for (const auto& info : instance->parameters())
        EXPECT_EQ (restored.value (info.id), instance->value (info.id)) << info.name;
    for (const auto& [id, value] : settings)
        EXPECT_NEAR (restored.value (idOf (id)), value, 1.0e-6) << id;
    EXPECT_TRUE (restored.misbehaviourReports.empty());
}

namespace
{
juce::MemoryBlock stateOf (NimbReverbAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* first = static_cast<const uint8_t*> (block.getData());
    return { first, first + block.getSize() };
}

// A saved session with a recorded user preset name added as a host could have
// stored it: the text unescaped where XML allows it (">" may stand bare).
std::vector<uint8_t> withRecordedName (const std::vector<uint8_t>& saved, const std::string& name)
{
    // Keeps the bytes after the first 8 and before the last one; the saved block must be at least
    // 9 bytes long.
    std::string text (saved.begin() + 8, saved.end() - 1); // between the binary header and the closing zero
    const std::string root = "<NimbReverbState ";
    // Adds the attribute as the first one on the root element, just after its opening tag name.
    text.insert (text.find (root) + root.size(), "kldrShownUserPreset=\"" + name + "\" ");
    juce::MemoryOutputStream out;
    // Rebuilds the header with the same fixed word, then the new text length. The length excludes
    // the closing zero, which is written separately.
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return bytesOf (out.getMemoryBlock());
}
} // namespace

// Hosts ask for the tail from inside their process call, where the wrapper
// allows no parameter reads (its thread check reports the host or ends the
// process). The answer follows FREEZE however it moved.
TEST_F (ClapPlugin, AnswersForTheTailOnTheAudioThreadWhereverFreezeCameFrom)
{
    ASSERT_TRUE (instance->activate (rate, maxBlock));
    runClap (*instance, burstThenSilence (512), 512);

    reference.getParameterTree().getParameter ("freeze")->setValueNotifyingHost (1.0f);
    // Both states come from the reference at its defaults, differing only in FREEZE, so loading
    // one also resets every other parameter.
    const auto frozenState = bytesOf (stateOf (reference));
    reference.getParameterTree().getParameter ("freeze")->setValueNotifyingHost (0.0f);
    const auto thawedState = bytesOf (stateOf (reference));

    juce::AudioBuffer<float> silence (2, 64);
    const struct
    {
        const char* how;
        std::function<void (bool)> setFreeze;
    } ways[] = {
        { "a host event in a block",
          [&] (bool on) { instance->process (silence.getWritePointer (0), silence.getWritePointer (1), 64, { { 0, idOf ("freeze"), on ? 1.0 : 0.0 } }); } },
        { "a host event in a flush", [&] (bool on) { instance->flush ({ { 0, idOf ("freeze"), on ? 1.0 : 0.0 } }); } },
        { "a state load", [&] (bool on) { ASSERT_TRUE (instance->loadState (on ? frozenState : thawedState)); } },
    };

    // Each way switches FREEZE on and then off, checking the tail as asked on the audio thread.
    // Reports are cleared so each way is judged alone.
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.how);
        way.setFreeze (true);
        EXPECT_GE (instance->tailOnAudioThread(), (uint32_t) INT32_MAX);
        way.setFreeze (false);
        EXPECT_LT (instance->tailOnAudioThread(), (uint32_t) INT32_MAX);
        EXPECT_TRUE (instance->misbehaviourReports.empty()) << instance->misbehaviourReports.front();
        instance->misbehaviourReports.clear();
    }
}

// state.load answers whether the plug-in took the block, reads no more than a
// session can hold, and leaves the plug-in as it was when it refuses; what it
// saves it takes again, whatever the session held.
TEST_F (ClapPlugin, LoadsOnlyWhatItTakesAndSaysSo)
{
    ASSERT_TRUE (instance->activate (rate, maxBlock));
    runClap (*instance, burstThenSilence (512), 512, settingEvents());
    const auto saved = instance->saveState();
    ASSERT_FALSE (saved.empty());

    // 5000 bytes drawn with the fixed seed 5, so every run sees the same noise.
    std::vector<uint8_t> noise (5000);
    juce::Random random (5);
    for (auto& byte : noise)
        byte = (uint8_t) random.nextInt (256);

    juce::MemoryBlock foreign;
    // A well-formed binary XML block whose root element names another plug-in.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherPlugin"), foreign);

    // A preset name that is four times as long once escaped: loaded, it must
    // not make the next save larger than a load takes.
    const auto grows = withRecordedName (saved, std::string (300000, '>'));
    // The unescaped block must itself be under the limit; otherwise refusing it would be correct
    // and the case would test nothing.
    ASSERT_LT (grows.size(), (size_t) nimb::session::largestBlock) << "the case needs a block a load takes";

    const struct
    {
        const char* label;
        std::vector<uint8_t> bytes;
        bool taken;
    } cases[] = {
        { "5,000 random bytes", noise, false },
        { "another plug-in's block", bytesOf (foreign), false },
        { "nothing", {}, false },
        { "a saved state", saved, true },
        { "a session naming a preset in 300,000 '>'", grows, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ClapInstance target (nimb::test::builtClap(), NIMB_CLAP_ID);
        ASSERT_TRUE (target.isCreated());
        // Each target first takes `saved`, so a refusal can be checked by comparing the next save
        // with `saved`.
        ASSERT_TRUE (target.loadState (saved));
        EXPECT_EQ (target.loadState (c.bytes), c.taken);
        const auto again = target.saveState();
        if (! c.taken)
        {
            EXPECT_EQ (again, saved) << "a refused block changed the plug-in";
            continue;
        }
        // A block that was taken must save again within the limit, and a fresh instance must take
        // that save.
        EXPECT_LE (again.size(), (size_t) nimb::session::largestBlock);
        ClapInstance next (nimb::test::builtClap(), NIMB_CLAP_ID);
        EXPECT_TRUE (next.loadState (again)) << "it saved a state it refuses";
    }

    // Two gigabytes behind a real session's first bytes: refused after a mebibyte or so.
    const auto streamed = instance->loadStateStream (saved, uint64_t (2) << 30);
    EXPECT_FALSE (streamed.accepted);
    // The allowance is the limit plus 64 KiB, room for read-ahead past the point where the plug-in
    // could tell the stream is too long.
    EXPECT_LE (streamed.bytesRead, (uint64_t) nimb::session::largestBlock + 65536);
    // The refused stream must leave this instance's state byte-identical to `saved`.
    EXPECT_EQ (instance->saveState(), saved);
}

// A value that is not a number never reaches a parameter, and a text that
// names no value is refused instead of read as the minimum.
TEST_F (ClapPlugin, RefusesValuesThatAreNotNumbersAndTextsThatNameNoValue)
{
    ASSERT_TRUE (instance->activate (rate, maxBlock));
    runClap (*instance, burstThenSilence (512), 512, settingEvents());
    const auto decay = idOf ("decay");
    const auto before = instance->value (decay);
    ASSERT_NEAR (before, 0.6, 1.0e-6);

    juce::AudioBuffer<float> silence (2, 64);
    // NaN and both infinities; SCOPED_TRACE prints which one failed.
    for (const double notANumber : { std::nan (""), HUGE_VAL, -HUGE_VAL })
    {
        SCOPED_TRACE (notANumber);
        // A valid mix event at frame 10 follows the bad decay event in the same block, to show the
        // rest of the list still applies.
        instance->process (silence.getWritePointer (0), silence.getWritePointer (1), 64, { { 0, decay, notANumber }, { 10, idOf ("mix"), 0.5 } });
        // The same bad value also goes through the flush path, outside processing.
        instance->flush ({ { 0, decay, notANumber } });
        EXPECT_EQ (instance->value (decay), before);
        EXPECT_NEAR (instance->value (idOf ("mix")), 0.5, 1.0e-6) << "the events beside it were lost";
        // The displayed text for the kept value must not read "nan".
        EXPECT_NE (instance->text (decay, instance->value (decay)), "nan");
    }

    const auto* params = instance->extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    const struct
    {
        const char* parameter;
        const char* text;
        // In the processor's plain units, not normalised.
        std::optional<float> plain; // the value it names, if it names one
    } texts[] = {
        { "decay", "abc", std::nullopt },     { "decay", "", std::nullopt },        { "decay", "nan", std::nullopt },
        { "space", "Nowhere", std::nullopt }, { "freeze", "maybe", std::nullopt },  { "decay", "2.5", 2.5f },
        { "space", "Plate", 2.0f },           { "freeze", "On", 1.0f },             { "mix", " 40 ", 40.0f },
    };
    for (const auto& t : texts)
    {
        SCOPED_TRACE (std::string (t.parameter) + " \"" + t.text + "\"");
        double value = -1.0;
        // text_to_value must succeed exactly when the text names a value; "abc", "", "nan",
        // unknown choices and "maybe" must all fail.
        EXPECT_EQ (params->text_to_value (instance->plugin, idOf (t.parameter), t.text, &value), t.plain.has_value());
        if (t.plain)
        {
            const auto* parameter = reference.getParameterTree().getParameter (t.parameter);
            // Converts the plain value with the reference parameter's own range, so " 40 " for mix
            // must parse despite its spaces and land on the normalised value of 40.
            EXPECT_NEAR (value, parameter->convertTo0to1 (*t.plain), 1.0e-6);
        }
    }
}

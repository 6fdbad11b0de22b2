// A restored session must sound exactly like the same values set one by one:
// the reset a restore asks for clears what the reverb holds, and nothing else.

#include "PluginProcessor.h"
#include "plugin/ProcessorTestKit.h"
#include "plugin/RendererTestKit.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kHostBlock = 1024;
// Two renders that differ only by float rounding lie further apart than this.
constexpr double kRoundingDb = -120.0;

struct Setting
{
    const char* id;
    float value;
};

juce::MemoryBlock sessionWith (std::initializer_list<Setting> settings)
{
    NimbReverbAudioProcessor session;
    for (const auto& s : settings)
        nimb::test::setParameter (session, s.id, s.value);
    juce::MemoryBlock block;
    session.getStateInformation (block);
    return block;
}

const std::initializer_list<Setting> kPlateSession { { "space", 2.0f }, { "decay", 3.5f }, { "mix", 60.0f } };

// Every value slot A of a saved session holds, as written there: a value set
// and read back through its normalised form may lie an ulp from the one asked for.
std::vector<std::pair<juce::String, juce::String>> slotAValues (const juce::MemoryBlock& state)
{
    std::vector<std::pair<juce::String, juce::String>> values;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    for (const auto* param : xml->getChildElement (0)->getChildIterator())
        values.emplace_back (param->getStringAttribute ("id"), param->getStringAttribute ("value"));
    return values;
}

// The same in the renderer's --set arguments.
juce::StringArray slotASettings (const juce::MemoryBlock& state)
{
    juce::StringArray args;
    for (const auto& [id, value] : slotAValues (state))
        args.addArray ({ "--set", id + "=" + value });
    return args;
}

// Silence, then noise bursts of 0.2 s at the given starts.
juce::AudioBuffer<float> burstsAt (std::initializer_list<int> starts, int length)
{
    juce::AudioBuffer<float> burst (2, 9600);
    nimb::test::fillNoise (burst, 7, 0.25f);
    juce::AudioBuffer<float> dry (2, length);
    dry.clear();
    for (const int start : starts)
        for (int c = 0; c < 2; ++c)
            dry.copyFrom (c, start, burst, c, 0, std::min (burst.getNumSamples(), length - start));
    return dry;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), kRate, 2, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    auto reader = nimb::test::readerFor (file);
    juce::AudioBuffer<float> audio (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
    if (reader != nullptr)
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// The energy of b - a from `start` on (up to `end`), in dB against a's.
double differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end = -1)
{
    EXPECT_EQ (a.getNumSamples(), b.getNumSamples());
    end = std::min ({ a.getNumSamples(), b.getNumSamples(), end < 0 ? a.getNumSamples() : end });
    EXPECT_LT (start, end);
    double signal = 0.0, difference = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < end; ++i)
        {
            const double d = (double) b.getSample (c, i) - a.getSample (c, i);
            signal += (double) a.getSample (c, i) * a.getSample (c, i);
            difference += d * d;
        }
    return difference == 0.0 ? -400.0 : 10.0 * std::log10 (difference / std::max (signal, 1.0e-30));
}

// Runs `input` in host blocks; `atBlock` is called before block `block`.
juce::AudioBuffer<float> play (NimbReverbAudioProcessor& processor, const juce::AudioBuffer<float>& input, int block,
                               const std::function<void()>& atBlock)
{
    processor.setRateAndBufferSizeDetails (kRate, kHostBlock);
    processor.prepareToPlay (kRate, kHostBlock);
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0, index = 0; start < output.getNumSamples(); start += kHostBlock, ++index)
    {
        if (index == block && atBlock)
            atBlock();
        const int n = std::min (kHostBlock, output.getNumSamples() - start);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock (view, midi);
    }
    return output;
}

void restore (NimbReverbAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}
} // namespace

TEST (RestoredSession, RendersLikeItsValuesSetOneByOne)
{
    const auto folder = juce::File::createTempFile ("nimb-restore-render");
    ASSERT_TRUE (folder.createDirectory());
    const auto state = sessionWith (kPlateSession);
    const auto stateFile = folder.getChildFile ("plate.state");
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));

    // Without a pre-roll, and after 47 host blocks of silence, in which the
    // reverb's fields fall asleep.
    for (const int preRoll : { 0, 47 * kHostBlock })
    {
        SCOPED_TRACE ("pre-roll " + std::to_string (preRoll));
        const auto in = folder.getChildFile ("dry" + juce::String (preRoll) + ".wav");
        writeWav (in, burstsAt ({ preRoll }, preRoll + 9600));

        const auto render = [&] (const juce::String& name, const juce::StringArray& setup) {
            const auto out = folder.getChildFile (name + juce::String (preRoll) + ".wav");
            juce::StringArray args { in.getFullPathName(), out.getFullPathName(), "--tail", "1.5", "--float",
                                     "--block", juce::String (kHostBlock) };
            args.addArray (setup);
            const auto result = nimb::test::runRenderer (args);
            EXPECT_EQ (result.exitCode, 0) << result.err;
            return readWav (out);
        };
        const auto restored = render ("restored", { "--state", stateFile.getFullPathName() });
        const auto set = render ("set", slotASettings (state));
        EXPECT_LT (differenceDb (set, restored, preRoll), kRoundingDb);
    }
    folder.deleteRecursively();
}

// A host's pre-roll at the defaults, then the session arrives just before
// the music starts: after silence, and after music whose tail has died away.
struct PreRoll
{
    const char* name;
    bool musicFirst;
    int blocks;

    int musicStart() const { return blocks * kHostBlock; }
    juce::AudioBuffer<float> dry() const
    {
        const int start = musicStart();
        return musicFirst ? burstsAt ({ 0, start }, start + 2 * 48000) : burstsAt ({ start }, start + 2 * 48000);
    }
};

const PreRoll kPreRolls[] = { { "silent pre-roll", false, 47 }, { "music that has died away", true, 8 * 48000 / kHostBlock } };

TEST (RestoredSession, ArrivingAfterAPreRollSoundsLikeTheSameValuesSetThen)
{
    const auto state = sessionWith (kPlateSession);
    for (const auto& preRoll : kPreRolls)
    {
        SCOPED_TRACE (preRoll.name);
        const auto dry = preRoll.dry();
        NimbReverbAudioProcessor restored, set;
        const auto restoredOut = play (restored, dry, preRoll.blocks, [&] { restore (restored, state); });
        const auto setOut = play (set, dry, preRoll.blocks, [&] {
            for (const auto& [id, value] : slotAValues (state))
                nimb::test::setParameter (set, id, value.getFloatValue());
        });
        EXPECT_LT (differenceDb (setOut, restoredOut, preRoll.musicStart()), kRoundingDb);
    }
}

TEST (RestoredSession, ArrivingInSilenceSoundsInFullFromTheFirstNote)
{
    // Nothing sounds when the session arrives, so its space takes over at
    // once instead of fading in over the first note: the music sounds as if
    // the session had been loaded before playback began. (MIX stays at its
    // default here: the output stage glides to a new MIX, silence or not.)
    const auto state = sessionWith ({ { "space", 2.0f }, { "decay", 3.5f } });
    for (const auto& preRoll : kPreRolls)
    {
        SCOPED_TRACE (preRoll.name);
        const auto dry = preRoll.dry();
        const int start = preRoll.musicStart();
        NimbReverbAudioProcessor restored;
        const auto restoredOut = play (restored, dry, preRoll.blocks, [&] { restore (restored, state); });

        juce::AudioBuffer<float> music (2, dry.getNumSamples() - start), sinceMusic (2, dry.getNumSamples() - start);
        for (int ch = 0; ch < 2; ++ch)
        {
            music.copyFrom (ch, 0, dry, ch, start, music.getNumSamples());
            sinceMusic.copyFrom (ch, 0, restoredOut, ch, start, music.getNumSamples());
        }
        NimbReverbAudioProcessor loadedFirst;
        restore (loadedFirst, state);
        EXPECT_LT (differenceDb (play (loadedFirst, music, 0, {}), sinceMusic, 0), kRoundingDb);
    }
}

TEST (EngineReset, LeavesNoTraceOnceTheTailItClearedHadDiedAway)
{
    // A restore in the middle of a tail clears it. Once the tail it cleared
    // would have died away anyway, the reverb sounds as if nothing had
    // happened: the modulation and everything else that runs with time went
    // on as it would have.
    const struct
    {
        const char* name;
        float space;
    } spaces[] = { { "Hall (wander)", 0.0f }, { "Chamber (chorus)", 1.0f }, { "Plate", 2.0f }, { "Nimb", 7.0f } };

    const int secondBurst = 7 * 48000;
    const auto dry = burstsAt ({ 0, secondBurst }, secondBurst + 48000);
    for (const auto& space : spaces)
    {
        SCOPED_TRACE (space.name);
        const auto state = sessionWith ({ { "space", space.space }, { "decay", 1.0f }, { "mix", 100.0f } });
        NimbReverbAudioProcessor untouched, reset;
        restore (untouched, state);
        restore (reset, state);
        const auto untouchedOut = play (untouched, dry, 0, {});
        // Half a second in, while the first burst's tail rings.
        const int resetBlock = 24;
        const auto resetOut = play (reset, dry, resetBlock, [&] { restore (reset, state); });
        const double clearedDb = differenceDb (untouchedOut, resetOut, (resetBlock + 1) * kHostBlock, 48000);
        const double laterDb = differenceDb (untouchedOut, resetOut, secondBurst);
        ASSERT_GT (clearedDb, -3.0) << "the restore cleared no tail";
        EXPECT_LT (laterDb, kRoundingDb);
    }
}

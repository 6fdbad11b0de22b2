// The seed corpus of both session fuzz targets (tests/fuzz/corpus/session):
// real session blocks, each file a first byte 0 (the targets then take the
// rest as the whole block) and the block.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// Returns the block the processor would hand a host, the same form the restore test feeds back
// after the leading byte.
juce::MemoryBlock stateOf (NimbReverbAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Wraps XML text in the binary form getStateInformation produces, for seeds a live processor
// cannot save, such as older or malformed layouts.
juce::MemoryBlock blockOfText (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

void setPattern (NimbReverbAudioProcessor& processor, int seed)
{
    int i = 0;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost ((float) ((seed * 37 + ++i * 11) % 97) / 96.0f);
}

juce::String slotText (NimbReverbAudioProcessor& processor)
{
    // The live parameter tree as a single-line PARAMETERS element without an XML header, ready to
    // paste into hand-built session text.
    return processor.getParameterTree().copyState().createXml()->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
}

// Every form a host can hand back: both slots with either active, the MIX
// lock, a recorded program and user preset or neither, the bare parameter
// set older versions saved, attributes of older versions only, slots with
// missing, unknown and stray values.
std::vector<std::pair<juce::String, juce::MemoryBlock>> sessionSeeds()
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> seeds;

    {
        NimbReverbAudioProcessor processor;
        seeds.emplace_back ("defaults", stateOf (processor));
    }
    {
        NimbReverbAudioProcessor processor;
        setPattern (processor, 1);
        // The first switch to B leaves pattern 1 in A, so the next pattern lands only in B and the
        // two slots differ.
        processor.setActiveSlot (true);
        setPattern (processor, 2);
        processor.setMixLock (true);
        processor.getRecordedPreset().set ({ 12, juce::String::fromUTF8 ("Night Plate \xc3\xa9") });
        seeds.emplace_back ("both-slots-b-active-mix-lock-program-and-user-preset", stateOf (processor));
    }
    {
        NimbReverbAudioProcessor processor;
        setPattern (processor, 3);
        // Switching to B and straight back leaves B with what the first switch loaded, while A,
        // holding pattern 3, is active again.
        processor.setActiveSlot (true);
        processor.setActiveSlot (false);
        // A program with an empty user preset name, so only the program is recorded.
        processor.getRecordedPreset().set ({ 7, {} });
        seeds.emplace_back ("a-active-program-only", stateOf (processor));
    }
    {
        NimbReverbAudioProcessor processor;
        setPattern (processor, 4);
        // -1 records no program, so only the user preset name is stored.
        processor.getRecordedPreset().set ({ -1, "Warm Room" });
        seeds.emplace_back ("user-preset-only", stateOf (processor));
    }
    {
        NimbReverbAudioProcessor processor;
        setPattern (processor, 5);
        // Only the PARAMETERS element, with no session root around it.
        seeds.emplace_back ("bare-parameter-set", blockOfText (slotText (processor)));
    }
    {
        NimbReverbAudioProcessor processor;
        setPattern (processor, 6);
        const auto slot = slotText (processor);
        // Just the usingB attribute and two identical slots, with none of the attributes written
        // after it.
        seeds.emplace_back ("older-attributes-only", blockOfText ("<NimbReverbState usingB=\"1\">" + slot + slot + "</NimbReverbState>"));
    }
    {
        // Holds seven of the parameters, with values to clamp, round, reject or ignore: out of
        // range, not a number, an oversized exponent, padding with spaces, and an id no parameter
        // has.
        const juce::String slot = "<PARAMETERS><PARAM id=\"space\" value=\"2.4\"/><PARAM id=\"decay\" value=\"0.4E0000000596046447753906\"/>"
                                  "<PARAM id=\"freeze\" value=\"0.7\"/><PARAM id=\"mix\" value=\"1e39\"/><PARAM id=\"legacyKnob\" value=\"3\"/>"
                                  "<PARAM id=\"width\" value=\" 150 \"/><PARAM id=\"nimbInterval\" value=\"nan\"/></PARAMETERS>";
        // Attribute values unlike any the writer produces, an unknown attribute, and a stray
        // element after the two slots.
        seeds.emplace_back ("partial-slots-with-stray-values",
                            blockOfText ("<NimbReverbState usingB=\"true\" mixLock=\"yes\" kldrShownPreset=\"-5\" other=\"z\">" + slot + slot
                                         + "<FOREIGN/></NimbReverbState>"));
    }
    return seeds;
}
} // namespace

TEST (SessionSeeds, EverySeedIsARealSessionThatRestores)
{
    const juce::File folder (NIMB_SESSION_SEEDS);
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    // One file per seed, so a seed that is added or renamed without rerunning the writer fails
    // here.
    EXPECT_EQ (files.size(), (int) sessionSeeds().size());

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Ten bytes at least: the leading byte, the 8-byte header and the trailing zero of an
        // empty binary XML block.
        ASSERT_GT (bytes.getSize(), 9u) << file.getFileName();
        // Any multiple of 3 passes, which includes the 0 the writer puts first.
        EXPECT_EQ (static_cast<const juce::uint8*> (bytes.getData())[0] % 3, 0) << file.getFileName();

        NimbReverbAudioProcessor processor;
        processor.setStateInformation (static_cast<const char*> (bytes.getData()) + 1, (int) bytes.getSize() - 1);
        // A restore count of 1 means the block was accepted as a session, not refused.
        EXPECT_EQ (processor.getRecordedPreset().getRestoreCount(), 1) << file.getFileName();
    }
}

// Writes the seeds; run it with --gtest_also_run_disabled_tests when the session format changes.
TEST (SessionSeeds, DISABLED_Write)
{
    const juce::File folder (NIMB_SESSION_SEEDS);
    // createDirectory also succeeds when the folder already exists, so rewriting works in place.
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& [name, block] : sessionSeeds())
    {
        // Built from a pointer and a size, so the block holds the single zero byte the literal
        // starts with.
        juce::MemoryBlock seed ("\0", 1);
        seed.append (block.getData(), block.getSize());
        // Existing files are overwritten by name; files of seeds no longer listed stay behind and
        // make the count check fail.
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (seed.getData(), seed.getSize()));
    }
}

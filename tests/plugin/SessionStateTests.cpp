/*
 * Tests how the reverb processor saves and restores its session: a binary XML block whose
 * NimbReverbState root carries attributes for the active slot, the mix lock and the recorded
 * presets, and holds the A and B PARAMETERS slots. Local helpers build blocks by hand around
 * arbitrary bytes, read a saved block back into text or per-slot value maps, and compare those
 * maps with a relative tolerance. FullSession gives a processor whose every piece of state differs
 * from a fresh one, so a restore that changes nothing, or changes too much, shows in its saved
 * bytes. Further tests cover the program list, the compare slots and the mix lock, sanitising of
 * stored values, refusal of malformed blocks, notifying a host without blocking its threads, and
 * byte-identical save-restore cycles whatever the host echoes back.
 */
#include "Parameters.h"
#include "ProcessorTestKit.h"
#include "SessionFixtures.h"
#include "SessionState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <thread>

using nimb::test::setParameter;

namespace
{
using Values = std::map<juce::String, float>;

juce::MemoryBlock saved (NimbReverbAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (NimbReverbAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// A binary XML block around any bytes, well-formed or not.
juce::MemoryBlock blockOfBytes (const std::string& bytes)
{
    juce::MemoryOutputStream out;
    // Same layout a saved block has, as the attribute-order test checks: a 4-byte magic number,
    // then the text length, both little-endian as MemoryOutputStream writes them, then the text
    // and one zero byte.
    out.writeInt (0x21324356);
    out.writeInt ((int) bytes.size());
    out.write (bytes.data(), bytes.size());
    // The length written excludes this terminator, so a block is always 9 bytes longer than its
    // text.
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockOf (const juce::String& text) { return blockOfBytes (text.toStdString()); }

juce::String textOf (const juce::MemoryBlock& block)
{
    // Skips the 8-byte header and drops the trailing zero, hence size - 9 characters.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// The plain values stored for slot 0 (A) or 1 (B) in a saved session.
Values slotValues (NimbReverbAudioProcessor& processor, int slot)
{
    Values values;
    // Children come in document order: index 0 is the A slot and 1 the B slot, whichever of them
    // is active.
    const auto xml = juce::parseXML (textOf (saved (processor)));
    for (const auto* param : xml->getChildElement (slot)->getChildIterator())
        values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
    return values;
}

Values liveValues (NimbReverbAudioProcessor& processor)
{
    Values values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = processor.getParameterTree().getRawParameterValue (ranged->getParameterID())->load();
    return values;
}

Values defaults()
{
    NimbReverbAudioProcessor fresh;
    return liveValues (fresh);
}

// Sets every parameter to a value of its own that differs between seeds.
void setPattern (NimbReverbAudioProcessor& processor, int seed)
{
    int i = 0;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost ((float) ((seed * 37 + ++i * 11) % 97) / 96.0f);
}

// Compares parameter by parameter, so a failure names the parameters that
// differ. Skewed ranges move a value by a rounding step on its way through
// the normalised form, hence the tolerance.
void expectSameValues (const Values& actual, const Values& expected, const char* what)
{
    // A size mismatch catches a parameter that exists only in actual, which the loop over expected
    // cannot see.
    EXPECT_EQ (actual.size(), expected.size()) << what;
    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);
        // Relative tolerance: a value of 100 may be off by 0.001, and any value within ±1 by 1e-5.
        EXPECT_TRUE (found != actual.end() && std::abs (found->second - value) <= 1.0e-5f * std::max (1.0f, std::abs (value)))
            << what << ": " << id << " is " << (found == actual.end() ? "missing" : juce::String (found->second)) << ", expected " << value;
    }
}

float plain (NimbReverbAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

// A processor whose every piece of session state differs from a fresh one.
struct FullSession
{
    FullSession()
    {
        setPattern (processor, 1);
        // The first switch loads defaults into B, so the second pattern lands in B alone and the
        // two slots differ.
        processor.setActiveSlot (true);
        setPattern (processor, 2);
        processor.setMixLock (true);
        // Program 12 together with a user preset name given as UTF-8, so both recorded fields are
        // set.
        processor.getRecordedPreset().set ({ 12, juce::String::fromUTF8 ("Night Plate \xc3\xa9") });
    }

    NimbReverbAudioProcessor processor;
};
} // namespace

TEST (SessionState, RestoresBothSlotsTheActiveSlotTheMixLockAndTheRecordedPreset)
{
    FullSession original;
    const auto block = saved (original.processor);

    NimbReverbAudioProcessor restored;
    restore (restored, block);

    EXPECT_TRUE (restored.isUsingB());
    EXPECT_TRUE (restored.isMixLocked());
    EXPECT_EQ (restored.getRecordedPreset().get().program, 12);
    EXPECT_EQ (restored.getRecordedPreset().get().userPreset, original.processor.getRecordedPreset().get().userPreset);
    // One accepted restore counts exactly once.
    EXPECT_EQ (restored.getRecordedPreset().getRestoreCount(), 1);
    EXPECT_EQ (restored.getCurrentProgram(), 12);
    expectSameValues (liveValues (restored), liveValues (original.processor), "live");
    // Restoring and then saving reproduces the original block byte for byte.
    EXPECT_EQ (saved (restored), block);

    const auto slotA = slotValues (original.processor, 0);
    // Each slot stores all 33 parameters.
    ASSERT_EQ (slotA.size(), 33u);
    // The lock goes off first; with it on, the switch to A would keep B's mix, and the comparison
    // with A's stored values would fail.
    restored.setMixLock (false);
    restored.setActiveSlot (false);
    expectSameValues (liveValues (restored), slotA, "slot A");
}

TEST (SessionState, DocumentIsABinaryXmlBlockWithItsAttributesInOrder)
{
    // Each case sets a recorded preset and lists the root attributes expected, in order. The
    // program attribute appears only for a program of 0 or more, so 0 counts as a program. The
    // user preset attribute appears only for a non-empty name.
    const struct
    {
        nimb::RecordedPreset::Shown shown;
        std::vector<juce::String> attributes;
    } cases[] = {
        { { -1, {} }, { "usingB", "mixLock" } },
        { { 0, {} }, { "usingB", "mixLock", "kldrShownPreset" } },
        { { -1, "Mine" }, { "usingB", "mixLock", "kldrShownUserPreset" } },
        { { 43, "Mine" }, { "usingB", "mixLock", "kldrShownPreset", "kldrShownUserPreset" } },
    };

    for (const auto& c : cases)
    {
        NimbReverbAudioProcessor processor;
        processor.getRecordedPreset().set (c.shown);
        const auto block = saved (processor);
        const auto* bytes = static_cast<const juce::uint8*> (block.getData());

        ASSERT_GT (block.getSize(), 9u);
        // First comes the magic number, then the length of the text alone, counting neither the 8
        // header bytes nor the terminator. The last byte is that terminator.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
        EXPECT_EQ (bytes[block.getSize() - 1], 0);

        const auto text = textOf (block);
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
        // The text is written on a single line, with no carriage return or line feed.
        EXPECT_FALSE (text.containsAnyOf ("\r\n"));

        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "NimbReverbState");
        std::vector<juce::String> attributes;
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            attributes.push_back (xml->getAttributeName (i));
        EXPECT_EQ (attributes, c.attributes);
        // A fresh processor has A active and the mix lock off.
        EXPECT_EQ (xml->getStringAttribute ("usingB"), "0");
        EXPECT_EQ (xml->getStringAttribute ("mixLock"), "0");

        // Exactly two slots, A then B.
        ASSERT_EQ (xml->getNumChildElements(), 2);
        for (const auto* slot : xml->getChildIterator())
        {
            EXPECT_EQ (slot->getTagName(), "PARAMETERS");
            EXPECT_EQ (slot->getNumChildElements(), 33);
        }
    }
}

// Each compare slot shows its own preset and whether its settings have moved from it; a switch, COPY and a
// saved session carry that with the slot's settings.
TEST (ShownPresets, EachSlotKeepsItsPresetThroughSwitchesCopiesAndSessions)
{
    using Shown = nimb::RecordedPreset::Shown;
    NimbReverbAudioProcessor processor;
    auto& recorded = processor.getRecordedPreset();

    processor.setCurrentProgram (2);
    // The third field is the modified mark; selecting program 2 records the program unmarked.
    EXPECT_EQ (recorded.get(), (Shown { 2, {}, false }));
    setParameter (processor, "decay", 9.0f);
    // Moving a parameter away from the program's value marks the slot modified.
    EXPECT_EQ (recorded.get(), (Shown { 2, {}, true }));

    processor.setActiveSlot (true);
    // B, loaded with defaults by the first switch, shows nothing, and A's preset and mark move to
    // the inactive side.
    EXPECT_EQ (recorded.get(), Shown {});
    EXPECT_EQ (recorded.getInactive(), (Shown { 2, {}, true }));
    recorded.showUserPreset ("Mine");
    EXPECT_EQ (recorded.get(), (Shown { -1, "Mine", false }));

    processor.setActiveSlot (false);
    EXPECT_EQ (recorded.get(), (Shown { 2, {}, true }));
    EXPECT_EQ (recorded.getInactive(), (Shown { -1, "Mine", false }));

    // Renaming or deleting a user preset reaches the slot that shows it, active or not.
    EXPECT_TRUE (recorded.renameUserPreset ("Mine", "Ours"));
    EXPECT_EQ (recorded.getInactive().userPreset, "Ours");
    // After the rename no slot shows Mine, so forgetting it reports false.
    EXPECT_FALSE (recorded.forgetUserPreset ("Mine"));

    NimbReverbAudioProcessor reopened;
    restore (reopened, saved (processor));
    // Both slots' presets and marks come back from the saved session, each with its own slot.
    EXPECT_EQ (reopened.getRecordedPreset().get(), (Shown { 2, {}, true }));
    EXPECT_EQ (reopened.getRecordedPreset().getInactive(), (Shown { -1, "Ours", false }));
    reopened.setActiveSlot (true);
    EXPECT_EQ (reopened.getRecordedPreset().get(), (Shown { -1, "Ours", false }));
    setParameter (reopened, "size", 40.0f);
    EXPECT_TRUE (reopened.getRecordedPreset().get().modified);

    // COPY: the other slot takes this one's preset and its edits; switching to it keeps comparing values.
    reopened.copyToOtherSlot();
    // COPY gives the inactive A slot B's preset together with B's mark as it stands.
    EXPECT_EQ (reopened.getRecordedPreset().getInactive(), (Shown { -1, "Ours", true }));
    reopened.setActiveSlot (false);
    EXPECT_TRUE (reopened.getRecordedPreset().get().modified);
    setParameter (reopened, "size", 100.0f);
    // Setting size to 100 clears the mark again, so the mark follows whether the values differ
    // from the preset rather than staying set after any edit.
    EXPECT_FALSE (reopened.getRecordedPreset().get().modified);
}

// The other slot's preset and the modified marks are written only when set, after the attributes older
// versions write, which read as before: no preset for the other slot, nothing marked.
TEST (SessionState, TheOtherSlotsPresetAndTheMarksFollowTheOlderAttributes)
{
    NimbReverbAudioProcessor processor;
    processor.setCurrentProgram (4);
    setParameter (processor, "decay", 9.0f);
    // A holds program 4 with an edit; B then shows Mine with an edit of its own.
    processor.setActiveSlot (true);
    processor.getRecordedPreset().showUserPreset ("Mine");
    setParameter (processor, "size", 40.0f);

    const auto xml = juce::parseXML (textOf (saved (processor)));
    ASSERT_NE (xml, nullptr);
    std::vector<juce::String> attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.push_back (xml->getAttributeName (i) + "=" + xml->getAttributeValue (i));
    // With B active, B's user preset and mark come first, then A's program and mark as the other
    // slot. There is no kldrShownPreset, since B records no program.
    const std::vector<juce::String> expected { "usingB=1", "mixLock=0", "kldrShownUserPreset=Mine", "kldrShownModified=1",
                                               "kldrOtherSlotPreset=4", "kldrOtherSlotModified=1" };
    EXPECT_EQ (attributes, expected);

    const auto slot = processor.getParameterTree().copyState().createXml()->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    NimbReverbAudioProcessor older;
    // A block in the older form carries only usingB and a program, so the mark reads as unset and
    // the other slot as showing nothing.
    restore (older, blockOf ("<NimbReverbState usingB=\"1\" kldrShownPreset=\"3\">" + slot + slot + "</NimbReverbState>"));
    EXPECT_EQ (older.getRecordedPreset().get(), (nimb::RecordedPreset::Shown { 3, {}, false }));
    EXPECT_EQ (older.getRecordedPreset().getInactive(), nimb::RecordedPreset::Shown {});
}

TEST (Programs, FortyFourNamesWithDefaultFirst)
{
    NimbReverbAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 44);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (1), "Lead Vocal Plate");
    EXPECT_EQ (processor.getProgramName (43), "Tape Wobble Hall");
    // Indices outside 0 to 43 return Default rather than failing.
    EXPECT_EQ (processor.getProgramName (44), "Default");
    EXPECT_EQ (processor.getProgramName (-1), "Default");
}

TEST (Programs, SelectingAppliesOnceRecordsAndHonoursTheMixLock)
{
    NimbReverbAudioProcessor processor;
    setParameter (processor, "mix", 61.0f);
    processor.setMixLock (true);

    processor.setCurrentProgram (5); // "Whisper Air"
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    // The program sets earlyLate to 40, but mix keeps its 61 under the lock. Mix is compared with
    // a tolerance because it passes through the normalised form.
    EXPECT_FLOAT_EQ (plain (processor, "earlyLate"), 40.0f);
    EXPECT_NEAR (plain (processor, "mix"), 61.0f, 1.0e-4f);
    EXPECT_EQ (processor.getRecordedPreset().get().program, 5);

    // The same program again, an unknown one and "Default" leave the sound alone.
    setParameter (processor, "earlyLate", 70.0f);
    processor.getRecordedPreset().set ({ -1, "Mine" });
    // 5 is already current, while 44 and -1 name no program; none of them applies values or
    // replaces the recorded user preset.
    for (const int index : { 5, 44, -1 })
        processor.setCurrentProgram (index);
    EXPECT_EQ (processor.getRecordedPreset().get().userPreset, "Mine");

    // Default records program 0 and clears the user preset name, but leaves earlyLate at 70.
    processor.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (plain (processor, "earlyLate"), 70.0f);
    EXPECT_EQ (processor.getRecordedPreset().get().program, 0);
    EXPECT_TRUE (processor.getRecordedPreset().get().userPreset.isEmpty());
}

TEST (Programs, AHostResendingItsProgramAfterARestoreKeepsTheRestoredValues)
{
    NimbReverbAudioProcessor original;
    original.setCurrentProgram (9);
    setParameter (original, "decay", 30.0f);

    NimbReverbAudioProcessor restored;
    restore (restored, saved (original));
    // The restore recorded program 9 as current, so selecting it again counts as the same program
    // and keeps the restored decay of 30.
    restored.setCurrentProgram (9);
    EXPECT_NEAR (plain (restored, "decay"), 30.0f, 1.0e-3f);
}

TEST (CompareSlots, FirstSwitchToBLoadsDefaultsAndSwitchingBackRestoresA)
{
    NimbReverbAudioProcessor processor;
    setPattern (processor, 3);
    const auto a = liveValues (processor);

    processor.setActiveSlot (true);
    EXPECT_TRUE (processor.isUsingB());
    // The first switch fills B with defaults, not with A's values.
    expectSameValues (liveValues (processor), defaults(), "slot B");

    processor.setActiveSlot (false);
    expectSameValues (liveValues (processor), a, "slot A");
}

TEST (CompareSlots, MixLockHoldsMixThroughSwitchesAndTellsTheHost)
{
    NimbReverbAudioProcessor processor;
    setPattern (processor, 4);
    processor.setActiveSlot (true);
    setPattern (processor, 5);
    const auto b = liveValues (processor);
    processor.setActiveSlot (false);
    setParameter (processor, "mix", 63.0f);
    const float heldMix = plain (processor, "mix");

    // Records the last normalised value reported for mix; -1 marks that none arrived.
    struct MixEar : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (index == mixIndex)
                lastMix = value;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int mixIndex = 0;
        float lastMix = -1.0f;
    } ear;
    auto* mix = processor.getParameterTree().getParameter ("mix");
    ear.mixIndex = mix->getParameterIndex();

    // The lock goes on before the switch, and the listener is attached only across the switch, so
    // lastMix comes from the switch alone.
    processor.setMixLock (true);
    processor.addListener (&ear);
    processor.setActiveSlot (true);
    processor.removeListener (&ear);

    auto expected = b;
    // B keeps everything it held except mix, which stays at A's 63.
    expected["mix"] = heldMix;
    expectSameValues (liveValues (processor), expected, "slot B");
    // The host is told the held mix in its normalised form.
    EXPECT_FLOAT_EQ (ear.lastMix, mix->convertTo0to1 (heldMix));
}

TEST (CompareSlots, CopyMakesTheNextSwitchKeepTheSoundButClearTheTail)
{
    NimbReverbAudioProcessor processor;
    // Two inputs and two outputs at 48 kHz, so 48000 samples make one second.
    ASSERT_TRUE (nimb::test::applyLayout (processor, 2, 2));
    processor.prepareToPlay (48000.0, 512);
    setParameter (processor, "mix", 100.0f);
    setParameter (processor, "decay", 10.0f);
    const auto a = liveValues (processor);

    juce::AudioBuffer<float> noise (2, 48000);
    noise.clear();
    juce::Random random (3);
    // Noise fills the first 24000 samples, half a second; the rest stays silent so the reverb tail
    // rings on its own.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 24000; ++i)
            noise.setSample (channel, i, random.nextFloat() - 0.5f);
    const auto ringing = nimb::test::processInBlocks (processor, noise, 512);
    // Samples 40000 to 48000 lie in the silent half, so any energy there is the tail.
    ASSERT_GT (ringing.getMagnitude (40000, 8000), 1.0e-3f);

    processor.copyToOtherSlot();
    processor.setActiveSlot (true);
    // After COPY, B holds A's values exactly.
    expectSameValues (liveValues (processor), a, "slot B");

    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    const auto after = nimb::test::processInBlocks (processor, silence, 512);

    // The tail fades out over 5 ms with no larger step than the ringing tail's
    // own, and is gone once the fade is over.
    const auto largestStep = [] (const juce::AudioBuffer<float>& b, float previous0, float previous1, int start, int length) {
        float step = 0.0f;
        float previous[] = { previous0, previous1 };
        for (int channel = 0; channel < 2; ++channel)
            for (int i = start; i < start + length; ++i)
            {
                step = std::max (step, std::abs (b.getSample (channel, i) - previous[channel]));
                previous[channel] = b.getSample (channel, i);
            }
        return step;
    };
    const auto last = ringing.getNumSamples() - 1;
    // The tail's own largest step, measured from sample 40001 to the end of the ringing buffer.
    const auto steadyStep = largestStep (ringing, ringing.getSample (0, 40000), ringing.getSample (1, 40000), 40001, last - 40000);
    // The first 480 samples, 10 ms at 48 kHz, continue from the ringing buffer's last samples, so
    // a click at the switch would show as a large step.
    EXPECT_LE (largestStep (after, ringing.getSample (0, last), ringing.getSample (1, last), 0, 480), 1.5f * steadyStep);
    // Samples 480 to 4800 must sit 60 dB below the ringing tail.
    EXPECT_LT (after.getMagnitude (480, 4320), 1.0e-3f * ringing.getMagnitude (40000, 8000));
}

TEST (SessionState, ABareParameterSetFillsBothSlotsWithAActiveAndKeepsTheMixLock)
{
    NimbReverbAudioProcessor source;
    setPattern (source, 7);
    const auto pattern = liveValues (source);
    // Only the PARAMETERS element, with no session root around it.
    const auto bare = source.getParameterTree().copyState().createXml();
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*bare, block);

    FullSession target;
    // Restored into a full session, so every part that is kept or cleared shows.
    restore (target.processor, block);

    EXPECT_FALSE (target.processor.isUsingB());
    // The mix lock stays as the target had it; the bare set carries no lock attribute.
    EXPECT_TRUE (target.processor.isMixLocked());
    expectSameValues (liveValues (target.processor), pattern, "slot A");
    expectSameValues (slotValues (target.processor, 1), pattern, "slot B");
    // The recorded program and user preset are both cleared to none.
    EXPECT_EQ (target.processor.getRecordedPreset().get().program, -1);
    EXPECT_TRUE (target.processor.getRecordedPreset().get().userPreset.isEmpty());
    EXPECT_EQ (target.processor.getRecordedPreset().getRestoreCount(), 1);
}

TEST (SessionState, BlocksThatAreNotASessionChangeNothing)
{
    const juce::String slot = "<PARAMETERS><PARAM id=\"decay\" value=\"9\"/></PARAMETERS>";
    // Five entity levels, each ten times the one before, expand to 100000 characters inside one
    // attribute.
    const juce::String laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY a \"aaaaaaaaaa\">"
                                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                                "<NimbReverbState kldrShownUserPreset=\"&e;\">" + slot + slot + "</NimbReverbState>";
    const auto session = [&] (const juce::String& inner, const juce::String& attributes = {}) {
        return "<NimbReverbState usingB=\"1\"" + attributes + ">" + inner + "</NimbReverbState>";
    };
    // A valid slot followed by a second slot nested 100000 elements deep.
    const juce::String deepNesting = slot + "<PARAMETERS>" + juce::String::repeatedString ("<a>", 100000) + "</PARAMETERS>";
    juce::String manyNames;
    // 20000 distinct empty attributes for the root.
    for (int i = 0; i < 20000; ++i)
        manyNames << " n" << i << "=\"\"";

    juce::MemoryBlock wrongMagic = blockOf (session (slot + slot)), negativeLength = wrongMagic;
    // Flipping the lowest bit of the first byte breaks the magic number.
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;
    // Bytes 4 to 7 hold the length; all ones reads as -1 as a signed int.
    negativeLength.copyFrom ("\xff\xff\xff\xff", 4, 4);

    // Each block must be refused as a whole. The cases are a bad header, text that is not XML or
    // not UTF-8, a root or slot layout that is not a session, input past the size, depth or
    // attribute count a session can have, and parser edge cases around processing instructions,
    // comments and character references.
    const struct
    {
        const char* label;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "header only", juce::MemoryBlock (blockOf ("x").getData(), 8) },
        { "wrong magic", wrongMagic },
        { "negative length", negativeLength },
        { "not XML", blockOf ("Nimb Reverb") },
        { "not UTF-8", blockOfBytes (session (slot + slot).toStdString() + "\xff") },
        { "unterminated", blockOf (session (slot + slot).substring (0, 40)) },
        { "other root", blockOf ("<OtherPlugin/>") },
        { "one slot", blockOf (session (slot)) },
        { "foreign second slot", blockOf (session (slot + "<EXTRA/>")) },
        { "entity expansion", blockOf (laughs) },
        { "over a mebibyte", blockOf (session (slot + slot, " kldrShownUserPreset=\"" + juce::String::repeatedString ("x", 1 << 20) + "\"")) },
        { "nested past any session", blockOf (session (deepNesting)) },
        { "thousands of attribute names", blockOf (session (slot + slot, manyNames)) },
        // JUCE 7.0.5's parser loops for ever on these 17 bytes (found by session_parse_fuzz).
        { "stray processing instructions", blockOf ("<?\?><e t=\"\"><?\?>s") },
        { "a processing instruction among elements", blockOf ("<?xml version=\"1.0\"?>" + session (slot + "<?\?>" + slot)) },
        { "a comment", blockOf (session (slot + "<!-- note -->" + slot)) },
        // On a reference cut short JUCE's reader steps over the end of the text and reads memory never
        // written (valgrind) before it refuses the block; one naming no character it takes in.
        { "a reference cut short by the end of the text", blockOf ("<NimbReverbState kldrShownUserPreset=\"&#x") },
        { "a reference without digits", blockOf (session (slot + slot, " kldrShownUserPreset=\"&#x;\"")) },
        { "a reference to a surrogate", blockOf (session (slot + slot, " kldrShownUserPreset=\"&#xD800;\"")) },
    };

    // Every case restores into its own FullSession. It must leave the saved bytes as they were and
    // the restore count at 0.
    FullSession untouched;
    const auto before = saved (untouched.processor);
    for (const auto& c : cases)
    {
        FullSession target;
        restore (target.processor, c.block);
        EXPECT_EQ (saved (target.processor), before) << c.label;
        EXPECT_EQ (target.processor.getRecordedPreset().getRestoreCount(), 0) << c.label;
        // What a format's front tells the host about the block.
        EXPECT_FALSE (nimb::session::isRestorable (c.block.getData(), (int) c.block.getSize())) << c.label;
    }
    // A real saved session and a bare parameter set both pass isRestorable.
    EXPECT_TRUE (nimb::session::isRestorable (before.getData(), (int) before.getSize()));
    const auto bareSet = blockOf (slot);
    EXPECT_TRUE (nimb::session::isRestorable (bareSet.getData(), (int) bareSet.getSize()));
}

// A saved session is always one the plug-in restores: a recorded user preset
// name no preset can have (longer than 64 characters) is neither kept from a
// session nor saved, so one that grows when escaped cannot take the block
// past the size a restore reads.
TEST (SessionState, ASavedSessionIsAlwaysOneItRestores)
{
    NimbReverbAudioProcessor unnamed;
    const auto session = textOf (saved (unnamed));
    // A fresh processor records no user preset, so the inserted attribute is the only one of its
    // kind.
    ASSERT_FALSE (session.contains ("kldrShownUserPreset"));
    const auto sessionNaming = [&session] (const juce::String& name) {
        // Inserts the name unescaped as the first root attribute, so each name must already be
        // valid XML attribute text.
        return blockOf (session.replace ("<NimbReverbState ", "<NimbReverbState kldrShownUserPreset=\"" + name + "\" "));
    };

    // 300000 '>' characters are each written back as a four-character escape, and 65 characters
    // are one too many. 64 ampersands, written escaped in the block, and 64 characters written as
    // multibyte UTF-8 sit at the limit, so the limit counts characters after unescaping, not
    // bytes.
    const struct
    {
        const char* label;
        juce::String name;
        bool kept;
    } cases[] = {
        { "300,000 '>', four times as long escaped", juce::String::repeatedString (">", 300000), false },
        { "65 characters", juce::String::repeatedString ("a", 65), false },
        { "64 characters that need escaping", juce::String::repeatedString ("&amp;", 64), true },
        { "64 characters", juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 64), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        NimbReverbAudioProcessor loaded;
        restore (loaded, sessionNaming (c.name));
        // Even a refused name leaves the block accepted; only the name is dropped.
        ASSERT_EQ (loaded.getRecordedPreset().getRestoreCount(), 1);
        const auto block = saved (loaded);
        // The saved block stays within the largest size a restore reads.
        EXPECT_LE (block.getSize(), (size_t) nimb::session::largestBlock);

        NimbReverbAudioProcessor next;
        restore (next, block);
        EXPECT_EQ (next.getRecordedPreset().getRestoreCount(), 1) << "it saved a session it refuses";
        EXPECT_EQ (next.getRecordedPreset().get().userPreset.isNotEmpty(), c.kept);
    }
}

TEST (SessionState, RestoredValuesAreSanitisedAndForeignContentDropped)
{
    // Out-of-range values clamp to a limit, such as mix 250 to 100 and outTrim -99 to -24. Choices
    // and switches round to a step: space 6.6 to 7, freeze 0.7 to 1, bypass 0.2 to 0 and
    // predelaySync 3.4 to 3. A NaN decay takes 2.
    const struct
    {
        const char* id;
        const char* stored;
        float expected;
    } cases[] = {
        { "decay", "nan", 2.0f },         { "size", "inf", 100.0f },      { "predelay", "-inf", 20.0f },
        { "bloom", "1e999", 50.0f },      { "mix", "250", 100.0f },       { "outTrim", "-99", -24.0f },
        { "space", "6.6", 7.0f },         { "era", "-3", 0.0f },          { "nimbInterval", "99", 4.0f },
        { "freeze", "0.7", 1.0f },        { "bypass", "0.2", 0.0f },      { "predelaySync", "3.4", 3.0f },
        { "width", "150", 150.0f },
    };

    juce::String params;
    for (const auto& c : cases)
        params << "<PARAM id=\"" << c.id << "\" value=\"" << c.stored << "\" extra=\"x\"/>";
    // An unknown id, and a FOREIGN element with a real id whose value 5 must not reach decay.
    params << "<PARAM id=\"legacyKnob\" value=\"3\"/><FOREIGN id=\"decay\" value=\"5\"/>";
    const auto slot = "<PARAMETERS junk=\"y\">" + params + "</PARAMETERS>";
    const auto block = blockOf ("<NimbReverbState usingB=\"0\" mixLock=\"1\" kldrShownPreset=\"7\" other=\"z\">"
                                + slot + slot + "<FOREIGN/></NimbReverbState>");

    NimbReverbAudioProcessor processor;
    // Pattern 8 comes first, so a parameter the block lacks shows whether it fell back to its
    // default.
    setPattern (processor, 8);
    restore (processor, block);

    // Parameters the block does not hold take their defaults, not the values before.
    auto expected = defaults();
    for (const auto& c : cases)
        expected[c.id] = c.expected;
    expectSameValues (liveValues (processor), expected, "slot A");
    expectSameValues (slotValues (processor, 1), expected, "slot B");

    const auto text = textOf (saved (processor));
    // None of the foreign names survives into the next saved session.
    for (const auto* foreign : { "extra", "junk", "legacyKnob", "FOREIGN", "other" })
        EXPECT_FALSE (text.contains (foreign)) << foreign;
}

TEST (SessionState, RecordedProgramReadsAsNoneUnlessItNamesAProgram)
{
    const struct
    {
        const char* stored;
        int expected;
    } cases[] = { { "-5", -1 }, { "abc", 0 }, { "43", 43 }, { "44", -1 } };

    for (const auto& c : cases)
    {
        NimbReverbAudioProcessor processor;
        const auto slot = processor.getParameterTree().copyState().createXml()->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
        restore (processor, blockOf ("<NimbReverbState kldrShownPreset=\"" + juce::String (c.stored) + "\">" + slot + slot + "</NimbReverbState>"));
        EXPECT_EQ (processor.getRecordedPreset().get().program, c.expected) << c.stored;
        // The current program follows the recorded one, or is 0 when none is recorded.
        EXPECT_EQ (processor.getCurrentProgram(), std::max (0, c.expected)) << c.stored;
    }
}

TEST (SessionState, StoredNumbersAreReadStrictlyOrTakeTheirDefaults)
{
    // Decay falls back to 2 for text with a comma, a unit, hex, nothing, or an overflowing
    // exponent. Surrounding spaces, a leading plus and exponent forms all parse. 1e-300 parses and
    // ends at 0.1.
    const struct
    {
        const char* id;
        const char* stored;
        float expected;
    } cases[] = {
        // JUCE's getDoubleValue overflows its exponent arithmetic on this one and reads 0.
        { "decay", "0.4E0000000596046447753906", 2.0f },
        { "decay", "4.5", 4.5f },       { "decay", " 4.5 ", 4.5f },   { "decay", "+4.5", 4.5f },
        { "decay", "4,5", 2.0f },       { "decay", "4.5s", 2.0f },    { "decay", "0x10", 2.0f },
        { "decay", "", 2.0f },          { "decay", "1e-300", 0.1f },  { "decay", "-1e400", 2.0f },
        { "mix", "1E2", 100.0f },       { "mix", "4.5e+1", 45.0f },   { "size", "--5", 100.0f },
    };

    for (const auto& c : cases)
    {
        const auto slot = "<PARAMETERS><PARAM id=\"" + juce::String (c.id) + "\" value=\"" + c.stored + "\"/></PARAMETERS>";
        NimbReverbAudioProcessor processor;
        // Pattern 11 comes first, so a value that falls back shows as the default rather than as
        // the previous value.
        setPattern (processor, 11);
        restore (processor, blockOf ("<NimbReverbState>" + slot + slot + "</NimbReverbState>"));
        // A rejected number drops only that value; the block as a whole is still accepted.
        EXPECT_EQ (processor.getRecordedPreset().getRestoreCount(), 1) << c.stored;
        EXPECT_FLOAT_EQ (plain (processor, c.id), c.expected) << c.id << " stored as \"" << c.stored << "\"";
    }
}

TEST (SessionState, FlagsAndTheRecordedProgramSurviveHugeNumbers)
{
    // A huge number, -2147483648 and yes all read as B active, and 0 reads as A. The program
    // accepts leading spaces and text after its digits. A number too large for int, or
    // -2147483648, reads as none instead of becoming a valid program.
    const struct
    {
        const char* usingB;
        const char* program;
        bool expectB;
        int expectProgram;
    } cases[] = {
        { "99999999999999999999999", "99999999999999999999999", true, -1 },
        { "-2147483648", "-2147483648", true, -1 },
        { "yes", "  12", true, 12 },
        { "0", "7abc", false, 7 },
    };

    for (const auto& c : cases)
    {
        NimbReverbAudioProcessor processor;
        const auto slot = processor.getParameterTree().copyState().createXml()->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
        restore (processor, blockOf ("<NimbReverbState usingB=\"" + juce::String (c.usingB) + "\" kldrShownPreset=\"" + c.program + "\">"
                                     + slot + slot + "</NimbReverbState>"));
        EXPECT_EQ (processor.isUsingB(), c.expectB) << c.usingB;
        EXPECT_EQ (processor.getRecordedPreset().get().program, c.expectProgram) << c.program;
    }
}

TEST (SessionState, EveryRestoredParameterReadsBackExactlyWhatWasSaved)
{
    // A host (or a plug-in validator) saves, then moves every parameter,
    // switches and choices to values between their steps, then restores. A
    // switch whose stray value rounds to the stored one must still be set.
    NimbReverbAudioProcessor processor;
    setPattern (processor, 9);
    // Freeze and bypass are stored off, so a stray value near off is the case under test.
    setParameter (processor, "freeze", 0.0f);
    setParameter (processor, "bypass", 0.0f);
    const auto block = saved (processor);
    const auto stored = slotValues (processor, 0);

    const auto parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (std::fmod (0.27f + 0.173f * (float) i, 1.0f));
    // On a switch, 0.27 reads as off, the stored value, yet getValue stays at 0.27 until the
    // restore sets it.
    processor.getParameterTree().getParameter ("freeze")->setValueNotifyingHost (0.27f); // the validator's case
    ASSERT_FLOAT_EQ (processor.getParameterTree().getParameter ("freeze")->getValue(), 0.27f);

    restore (processor, block);
    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged->getParameterID();
        // What the host reads, and the value the parameter itself holds.
        EXPECT_EQ (ranged->getValue(), ranged->convertTo0to1 (stored.at (id))) << id;
        float own = 0.0f;
        if (auto* floating = dynamic_cast<juce::AudioParameterFloat*> (ranged))
            own = floating->get();
        else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
            own = (float) choice->getIndex();
        else if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (ranged))
            own = toggle->get() ? 1.0f : 0.0f;
        EXPECT_EQ (own, stored.at (id)) << id;
    }
    // The switch's host value is back to exactly 0, not left at 0.27.
    EXPECT_EQ (processor.getParameterTree().getParameter ("freeze")->getValue(), 0.0f);
}

TEST (CompareSlots, AHostAskingForTheStateWhileItIsToldNeverWaits)
{
    // A host that answers a parameter notification by asking for the state on
    // another thread, and waits for that answer: the notifying thread must not
    // hold the lock the state needs.
    struct StateAsker : juce::AudioProcessorListener
    {
        explicit StateAsker (juce::AudioProcessor& p) : processor (p) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            // Only the first notification starts an asker; later ones return at once.
            if (asker.joinable())
                return;
            // Shared ownership keeps the promise alive for the thread even after this call
            // returns.
            auto answer = std::make_shared<std::promise<void>>();
            auto ready = answer->get_future();
            asker = std::thread ([this, answer] {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                answer->set_value();
            });
            // The notifying thread blocks here for up to 2 seconds; a lock held across the
            // notification would make this wait time out.
            answeredInTime = ready.wait_for (std::chrono::seconds (2)) == std::future_status::ready;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        std::thread asker;
        bool answeredInTime = false;
    };

    NimbReverbAudioProcessor processor;
    setPattern (processor, 10);
    FullSession other;
    const auto otherSession = saved (other.processor);

    // Both switches and a restore each notify the host.
    const std::function<void()> operations[] = {
        [&] { processor.setActiveSlot (true); },
        [&] { processor.setActiveSlot (false); },
        [&] { restore (processor, otherSession); },
    };
    for (const auto& operation : operations)
    {
        StateAsker host (processor);
        processor.addListener (&host);
        operation();
        processor.removeListener (&host);
        // Each operation must notify at least once.
        ASSERT_TRUE (host.asker.joinable()) << "the host was never told";
        // Joined before host goes out of scope, since the thread uses host through its captured
        // pointer.
        host.asker.join();
        EXPECT_TRUE (host.answeredInTime) << "the state waited for the notifying thread";
    }
}

TEST (SessionState, ARecordedNameThatNeedsEscapingRestores)
{
    // The name holds &, ', ", < and >, so saving has to escape it.
    const auto name = juce::String::fromUTF8 ("Rock & Roll's \"Room\" <2> \xc3\xa9");
    NimbReverbAudioProcessor original;
    original.getRecordedPreset().set ({ -1, name });
    // Confirms the name really went through escaping in the saved text.
    ASSERT_TRUE (textOf (saved (original)).contains ("&amp;"));

    NimbReverbAudioProcessor restored;
    restore (restored, saved (original));
    EXPECT_EQ (restored.getRecordedPreset().get().userPreset, name);
    EXPECT_EQ (restored.getRecordedPreset().getRestoreCount(), 1);
}

namespace
{
// What a host may do between restoring a session and saving it again: send
// every parameter the value it was told, as a normalised value (VST3 and AU
// hosts; float or double is the same number) or, as an LV2 host does, as the
// plain value the plug-in reported, which the plug-in normalises again.
enum class HostEcho { none, normalised, plain };

const char* nameOf (HostEcho kind)
{
    return kind == HostEcho::none ? "no echo" : kind == HostEcho::normalised ? "normalised echo" : "plain echo";
}

void echo (NimbReverbAudioProcessor& processor, HostEcho kind)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // The 0 to 1 value the host was last told.
        const float told = ranged->getValue();
        if (kind == HostEcho::normalised)
            ranged->setValueNotifyingHost ((float) (double) told);

        // JUCE's LV2 wrapper reports the plain value and sets what comes back
        // only when its normalised form differs from the parameter's.
        const float sentBack = ranged->convertTo0to1 (ranged->convertFrom0to1 (told));
        if (kind == HostEcho::plain && sentBack != told)
            ranged->setValueNotifyingHost (sentBack);
    }
}
} // namespace

// Values a range cannot hold exactly moved with every echo: the band ratios' 1 became 0.99999994,
// MOD RATE's 0.6 0.59999996 and PREDELAY's 20 ms 20.0000038, then 20.0000095; values off a step grid
// or a float step inside a limit snapped at the first restore.
TEST (SessionState, SaveRestoreSaveKeepsEveryByteWhateverTheHostSendsBack)
{
    const auto settings = nimb::test::settingsToKeep();
    const HostEcho echoes[] = { HostEcho::none, HostEcho::normalised, HostEcho::plain };

    for (std::size_t s = 0; s < settings.size(); ++s)
    {
        const auto slotA = nimb::test::picked (settings[s].pick);
        // B takes the next setting, wrapping to the first after the last, so the slots differ
        // whenever there are two or more settings.
        const auto slotB = nimb::test::picked (settings[(s + 1) % settings.size()].pick);
        for (const bool usingB : { false, true })
        {
            for (const auto kind : echoes)
            {
                SCOPED_TRACE (juce::String (settings[s].label) + (usingB ? ", B active, " : ", A active, ") + nameOf (kind));
                NimbReverbAudioProcessor original;
                // Starts from a session built from those slots, then lets the host echo before the
                // first save.
                restore (original, nimb::test::sessionWith (slotA, slotB, usingB));
                echo (original, kind);
                const auto first = saved (original);

                // Every float written with the digits that bring it back, whatever the host sent back.
                EXPECT_EQ (nimb::test::differences (nimb::test::storedValues (first, 0), slotA), "");
                EXPECT_EQ (nimb::test::differences (nimb::test::storedValues (first, 1), slotB), "");

                auto block = first;
                for (int cycle = 1; cycle <= 3; ++cycle)
                {
                    NimbReverbAudioProcessor next;
                    restore (next, block);
                    echo (next, kind);
                    block = saved (next);
                    // In each cycle, the active slot's stored values match those of the first
                    // save.
                    ASSERT_EQ (nimb::test::differences (nimb::test::storedValues (block, next.isUsingB() ? 1 : 0),
                                                        nimb::test::storedValues (first, usingB ? 1 : 0)), "") << "cycle " << cycle;
                    // Then the whole block must match byte for byte, over three restore-echo-save
                    // cycles.
                    ASSERT_TRUE (block == first) << "cycle " << cycle;
                }
            }
        }
    }
}

TEST (SessionState, AFreshInstanceSavesItsDefaultsExactlyAfterAHostSentThemBack)
{
    NimbReverbAudioProcessor untouched;
    const auto expected = saved (untouched);

    for (const auto kind : { HostEcho::normalised, HostEcho::plain })
    {
        NimbReverbAudioProcessor fresh;
        // Echoed twice, so a drift that needs two passes would show.
        echo (fresh, kind);
        echo (fresh, kind);
        EXPECT_EQ (nimb::test::differences (nimb::test::storedValues (saved (fresh), 0), nimb::test::storedValues (expected, 0)), "")
            << nameOf (kind);
        EXPECT_TRUE (saved (fresh) == expected) << nameOf (kind);

        // A switch to B and back stores what A held; the values stay exact.
        fresh.setActiveSlot (true);
        echo (fresh, kind);
        fresh.setActiveSlot (false);
        echo (fresh, kind);
        EXPECT_EQ (nimb::test::differences (nimb::test::storedValues (saved (fresh), 0), nimb::test::storedValues (expected, 0)), "")
            << nameOf (kind);
        EXPECT_TRUE (saved (fresh) == expected) << nameOf (kind);
    }
}

/*
 * Checks that the processor's audio callback stays real-time: under random automation of every
 * parameter, periodic reset requests and a reported tempo, processBlock makes no heap allocation
 * and takes no mutex. It does so for each sample rate, block size and one- or two-channel input,
 * and for a block longer than announced. A second test feeds full-scale noise in randomly sized
 * blocks at rates from 8 kHz to 384 kHz and also requires finite, bounded output. A first test
 * shows that the watch really sees one allocation and one lock.
 */
#include "PluginProcessor.h"
#include "realtime/AudioThreadWatch.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
// Reports a tempo so the play-head path runs, without locking anything itself.
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (97.0);
        return info;
    }
};

// Moves every parameter to a new random value, as automation would between blocks.
void automateEverything (NimbReverbAudioProcessor& processor, juce::Random& random)
{
    // Runs outside any watch, so whatever setting a parameter costs is not charged to the block
    // that follows.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

struct Counts
{
    std::size_t allocations = 0, locks = 0;
};

Counts processWatched (NimbReverbAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Scoped to this one processBlock call; the counts are read before the watch is destroyed and
    // counting stops.
    const nimb::test::AudioThreadWatch watch;
    processor.processBlock (buffer, midi);
    return { watch.allocations(), watch.locks() };
}
} // namespace

TEST (AudioThreadWatch, SeesAllocationsAndLocks)
{
    std::mutex mutex;
    const nimb::test::AudioThreadWatch watch;
    std::vector<int> values (100, 1);
    asm volatile ("" : : "r"(values.data()) : "memory"); // keeps the allocation from being elided
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    // The vector's buffer is the single allocation, and std::mutex::lock under lock_guard reaches
    // the pthread_mutex_lock hook once.
    EXPECT_EQ (watch.allocations(), 1u);
    EXPECT_EQ (watch.locks(), 1u);
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 176400.0, 192000.0 };
    const int blockSizes[] = { 1, 7, 64, 512, 1000, 8192 };
    juce::Random random (42);
    TempoPlayHead playHead;

    for (const double rate : rates)
    {
        for (const int blockSize : blockSizes)
        {
            // Input is mono or stereo while the output and the buffer stay stereo.
            for (const int inputs : { 1, 2 })
            {
                NimbReverbAudioProcessor processor;
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
                layout.outputBuses.add (juce::AudioChannelSet::stereo());
                ASSERT_TRUE (processor.setBusesLayout (layout));
                processor.setPlayHead (&playHead);
                // Prepared with blockSize, so the longer block at the end really exceeds what was
                // announced.
                processor.prepareToPlay (rate, blockSize);

                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                // At least four blocks, otherwise about 16384 samples in all: 8192 gives 4, 512
                // gives 32 and 1 gives 16384.
                const int blocks = std::max (4, 16384 / blockSize);

                for (int b = 0; b < blocks; ++b)
                {
                    automateEverything (processor, random);
                    // Every third block asks for a reset, block 0 included, so the reset path runs
                    // inside watched calls.
                    if (b % 3 == 0)
                        processor.requestReset();
                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (channel, i, random.nextFloat() - 0.5f);

                    const auto counts = processWatched (processor, buffer, midi);
                    ASSERT_EQ (counts.allocations, 0u) << rate << " Hz, block " << blockSize << ", block index " << b;
                    ASSERT_EQ (counts.locks, 0u) << rate << " Hz, block " << blockSize << ", block index " << b;
                }

                // A host may hand over a longer block than it announced.
                juce::AudioBuffer<float> longer (2, blockSize * 2 + 5);
                // Holds 2 × blockSize + 5 samples (1029 for 512); silence, since only the counts
                // matter here.
                longer.clear();
                const auto counts = processWatched (processor, longer, midi);
                EXPECT_EQ (counts.allocations + counts.locks, 0u) << rate << " Hz, longer block after " << blockSize;
                // Detaches the play head before this processor is destroyed at the end of the loop
                // body.
                processor.setPlayHead (nullptr);
            }
        }
    }
}

// Any rate a host may run, and block sizes that change from call to call:
// the output stays finite and bounded, and the audio thread still neither
// allocates nor locks.
TEST (RealtimeSafety, AnyRateAndBlockSizeStaysFiniteAndBounded)
{
    const double rates[] = { 8000.0, 11025.0, 16000.0, 32000.0, 44100.0, 48000.0,
                             88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
    constexpr int largestBlock = 8192;
    // Full-scale noise in; anything past +24 dBFS out is a runaway.
    constexpr float bound = 16.0f;
    juce::Random random (7);
    TempoPlayHead playHead;

    for (const double rate : rates)
    {
        NimbReverbAudioProcessor processor;
        processor.setPlayHead (&playHead);
        // Prepared for the largest size drawn below, so every block fits the announced maximum.
        processor.prepareToPlay (rate, largestBlock);
        juce::AudioBuffer<float> buffer (2, largestBlock);
        juce::MidiBuffer midi;

        // About two seconds of audio per rate.
        for (long done = 0; done < static_cast<long> (2.0 * rate);)
        {
            // nextInt(n) gives 0 to n − 1, so sizes run 1 to 64 or 1 to 8192, each range on about
            // half the calls.
            const int blockSize = 1 + random.nextInt (random.nextBool() ? 64 : largestBlock);
            automateEverything (processor, random);
            // With avoidReallocating set, shrinking or regrowing within the 8192-sample storage
            // keeps the same memory.
            buffer.setSize (2, blockSize, false, false, true);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            const auto counts = processWatched (processor, buffer, midi);
            ASSERT_EQ (counts.allocations + counts.locks, 0u) << rate << " Hz, block of " << blockSize;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float y = buffer.getSample (channel, i);
                    // A bound of 16 is about +24 dBFS, since 20 × log10(16) ≈ 24.1.
                    ASSERT_TRUE (std::isfinite (y) && std::abs (y) < bound) << rate << " Hz: " << y;
                }
            // Counts samples, so the loop stops once about two seconds' worth have passed, 96000
            // samples at 48 kHz.
            done += blockSize;
        }
        processor.setPlayHead (nullptr);
    }
}

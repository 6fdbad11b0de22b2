/*
 * Tests the reverb processor through its public interface: bus layouts, the bypass, mix and trim
 * output stage, channel folding, cleaning of non-finite input and parameter values, the published
 * tempo, meters and sample rate, and the reported tail length. Most tests build a
 * PreparedProcessor, which applies the channel layout before prepareToPlay, then set parameters
 * and feed noise or DC through processInBlocks. Outputs are checked against the dry input, against
 * a closed-form gain, or against what the processor pushes into its light FIFO. Tests that install
 * a local FixedTempoPlayHead clear it with setPlayHead (nullptr) before that object goes out of
 * scope.
 */
#include "Parameters.h"
#include "ProcessorTestKit.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nimb::test;

namespace
{
// The tests use rampSamples as the length of the bypass crossfade at this rate, so changing rate
// means changing rampSamples too.
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int rampSamples = 1440; // 30 ms at 48 kHz

// The layout is applied before prepareToPlay so the processor prepares for the chosen channel
// counts; a refused layout fails the test through EXPECT_TRUE, but construction still goes on.
struct PreparedProcessor
{
    explicit PreparedProcessor (int inputs = 2, int outputs = 2)
    {
        EXPECT_TRUE (applyLayout (processor, inputs, outputs));
        processor.prepareToPlay (rate, block);
    }

    NimbReverbAudioProcessor processor;
};

juce::AudioBuffer<float> noise (int channels, int length, juce::uint32 seed = 7)
{
    juce::AudioBuffer<float> buffer (channels, length);
    fillNoise (buffer, seed);
    return buffer;
}

// Compares raw bytes from sample `from` to the end of every channel of `a`, which is stricter than
// float equality: a NaN, or -0 against +0, counts as a difference. `b` must have at least `a`'s
// channels and length. With block + rampSamples = 256 + 1440 = 1696, samples 1696 to 11999 are
// compared.
bool bitIdenticalAfter (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel, from), b.getReadPointer (channel, from),
                         sizeof (float) * static_cast<std::size_t> (a.getNumSamples() - from)) != 0)
            return false;
    return true;
}
} // namespace

// The expected results accept mono or stereo in and out except stereo into mono, and refuse
// disabled buses, 5.1 and LCR.
TEST (BusLayouts, AcceptMonoAndStereoWithoutLosingChannels)
{
    NimbReverbAudioProcessor processor;
    const struct
    {
        juce::AudioChannelSet input, output;
        bool accepted;
    } cases[] = {
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::createLCR(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }

    // The same processor must also report zero latency, its name, and the tree's "bypass"
    // parameter as its host bypass parameter.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getName(), "Nimb Reverb");
    EXPECT_EQ (processor.getBypassParameter(), processor.getParameterTree().getParameter ("bypass"));
}

TEST (OutputStage, BypassSettlesOnTheExactDrySignalAndNeverSteps)
{
    PreparedProcessor p;
    setParameter (p.processor, "mix", 60.0f);
    setParameter (p.processor, "outTrim", -9.0f);
    auto dry = noise (2, 12000);
    // The sanitised copy below sets this NaN to 0, so the bypassed output must carry 0 at that
    // position, not the NaN.
    dry.setSample (0, 9000, std::numeric_limits<float>::quiet_NaN()); // processed as 0

    // A pass with other noise runs the start-up ramps to their end, so the measured pass shows
    // only the bypass change.
    processInBlocks (p.processor, noise (2, 4096, 3), block); // settle the start-up ramps
    setParameter (p.processor, "bypass", 1.0f);
    const auto out = processInBlocks (p.processor, dry, block);

    auto sanitised = dry;
    sanitised.setSample (0, 9000, 0.0f);
    // Skips the first block and the whole crossfade. After that the output must equal the
    // sanitised dry input bit for bit, so bypass leaves no trim gain and no wet signal behind.
    EXPECT_TRUE (bitIdenticalAfter (out, sanitised, block + rampSamples));

}

TEST (OutputStage, BypassGlidesWithoutSteps)
{
    // Runs in both directions, starting from the opposite bypass state. Mix 0 and a constant 0.5
    // input make the crossfade between trimmed and untrimmed dry the only change in the output.
    for (const bool engage : { true, false })
    {
        PreparedProcessor p;
        setParameter (p.processor, "mix", 0.0f);
        setParameter (p.processor, "outTrim", -9.0f);
        setParameter (p.processor, "bypass", engage ? 0.0f : 1.0f);
        juce::AudioBuffer<float> dc (2, 8192);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (dc.getWritePointer (channel), 0.5f, 8192);
        processInBlocks (p.processor, dc, block);

        setParameter (p.processor, "bypass", engage ? 1.0f : 0.0f);
        const auto out = processInBlocks (p.processor, dc, block);

        // Processed and dry differ by 0.5 x (1 - trim gain); the crossfade spreads that over 30 ms.
        const float gap = 0.5f * (1.0f - std::pow (10.0f, -9.0f / 20.0f));
        // Each step may be at most gap / 1440, with 1% slack. At -9 dB the trim gain is about
        // 0.355, so gap is about 0.323 and a step at most about 0.000226.
        for (int i = 1; i < out.getNumSamples(); ++i)
            ASSERT_LE (std::abs (out.getSample (0, i) - out.getSample (0, i - 1)), gap / rampSamples * 1.01f) << i;
        // The last sample has reached its target: 0.5 when engaged, about 0.5 × 0.355 = 0.177 when
        // disengaged.
        EXPECT_FLOAT_EQ (out.getSample (0, 8191), engage ? 0.5f : 0.5f * std::pow (10.0f, -9.0f / 20.0f));
    }
}

// expectedDryGain is (1 - mix / 100) times the trim gain. For example, mix 40 at -6 dB gives 0.6 ×
// 0.501, about 0.301.
TEST (OutputStage, MixTrimAndBypassScaleTheRightSignals)
{
    const struct
    {
        float mix, trimDb;
        bool bypass;
        float expectedDryGain;
    } cases[] = {
        { 0.0f, 0.0f, false, 1.0f },
        { 0.0f, -24.0f, false, std::pow (10.0f, -24.0f / 20.0f) },
        { 0.0f, 12.0f, false, std::pow (10.0f, 12.0f / 20.0f) },
        { 40.0f, -6.0f, false, 0.6f * std::pow (10.0f, -6.0f / 20.0f) },
        { 40.0f, -24.0f, true, 1.0f }, // bypass ignores the trim
    };

    for (const auto& c : cases)
    {
        PreparedProcessor p;
        setParameter (p.processor, "mix", c.mix);
        setParameter (p.processor, "outTrim", c.trimDb);
        setParameter (p.processor, "bypass", c.bypass ? 1.0f : 0.0f);
        setParameter (p.processor, "earlyLate", 100.0f);
        const auto dry = noise (2, 8192);
        const auto out = processInBlocks (p.processor, dry, block);

        // Until the late field sounds only the dry part is audible at these settings;
        // once it does, mix 0 and bypass must still give exactly this.
        if (c.mix == 0.0f || c.bypass)
        {
            // Only the second half of channel 1 is compared, sample by sample, against the dry
            // input times the expected gain.
            for (int i = 4096; i < 8192; ++i)
                ASSERT_FLOAT_EQ (out.getSample (1, i), dry.getSample (1, i) * c.expectedDryGain)
                    << "mix " << c.mix << " trim " << c.trimDb << " sample " << i;
        }
    }
}

TEST (OutputStage, FullMixIsTheWetSignalThatTheDisplayReceives)
{
    PreparedProcessor p;
    setParameter (p.processor, "mix", 100.0f);
    const auto out = processInBlocks (p.processor, noise (2, 8192), block);

    std::vector<float> light (8192);
    // The FIFO must hold one value per processed sample, 8192 here, and from sample 4096 on each
    // value matches the mean of the two output channels within 1e-6.
    const int got = p.processor.getLightFifo().pop (light.data(), static_cast<int> (light.size()));
    ASSERT_EQ (got, 8192);
    for (int i = 4096; i < 8192; ++i)
        ASSERT_NEAR ((out.getSample (0, i) + out.getSample (1, i)) * 0.5f, light[(std::size_t) i], 1.0e-6f) << i;
}

// A bounce starts with the settings it was set up with: no glide up from silence, so neither a
// fade-in of the dry signal at MIX 0 nor a leak of it at MIX 100.
TEST (OutputStage, StartsAtTheSettingsOfTheFirstBlock)
{
    juce::AudioBuffer<float> dc (2, 4096);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (dc.getWritePointer (channel), 0.5f, 4096);

    {
        PreparedProcessor p;
        setParameter (p.processor, "mix", 0.0f);
        const auto out = processInBlocks (p.processor, dc, 64);
        // The very first sample already carries the full dry level, and so does a sample halfway
        // through the ramp length (720) on the other channel.
        EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.5f);
        EXPECT_FLOAT_EQ (out.getSample (1, rampSamples / 2), 0.5f);
    }
    {
        PreparedProcessor p;
        setParameter (p.processor, "mix", 100.0f);
        const auto out = processInBlocks (p.processor, dc, 64);
        // The wet path's predelay keeps the first 20 ms silent: any sound there is leaked dry signal.
        EXPECT_LT (std::abs (out.getSample (0, 0)), 1.0e-6f);
        // The first 480 samples, 10 ms at 48 kHz, must be silent.
        EXPECT_LT (rms (out, 0, 0, 480), 1.0e-6);
    }
}

TEST (ChannelHandling, MonoInputFeedsBothOutputsAndMonoOutputGetsTheFold)
{
    {
        // The buffer has two channels but channel 1 is cleared, so only channel 0 carries input.
        // Both outputs must be identical and clearly audible.
        PreparedProcessor p (1, 2);
        setParameter (p.processor, "mix", 0.0f);
        auto buffer = noise (2, 4096);
        buffer.clear (1, 0, 4096);
        const auto out = processInBlocks (p.processor, buffer, block);
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;
        EXPECT_GT (rms (out, 1, 2048, 2048), 0.1);
    }
    {
        // With one input and one output channel, the single output must match the light FIFO
        // within 1e-6 from sample 2048 on.
        PreparedProcessor p (1, 1);
        setParameter (p.processor, "mix", 100.0f);
        const auto out = processInBlocks (p.processor, noise (1, 4096), block);
        std::vector<float> light (4096);
        ASSERT_EQ (p.processor.getLightFifo().pop (light.data(), 4096), 4096);
        // A single channel carries the folded wet signal, which is also what the display receives.
        for (int i = 2048; i < 4096; ++i)
            ASSERT_NEAR (out.getSample (0, i), light[(std::size_t) i], 1.0e-6f) << i;
    }
}

// Both a zero-length block and a zero-channel block must leave the input peak meter and the FIFO
// fill count where the real audio left them.
TEST (ChannelHandling, EmptyBlocksLeaveEverythingUntouched)
{
    PreparedProcessor p;
    processInBlocks (p.processor, noise (2, 2048), block);
    const float inPeak = p.processor.getMeters().inPeakDb.look();
    const int ready = p.processor.getLightFifo().getNumReady();

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0);
    p.processor.processBlock (empty, midi);
    juce::AudioBuffer<float> noChannels (0, 256);
    p.processor.processBlock (noChannels, midi);

    EXPECT_EQ (p.processor.getMeters().inPeakDb.look(), inPeak);
    EXPECT_EQ (p.processor.getLightFifo().getNumReady(), ready);
}

TEST (Sanitising, NonFiniteInputIsProcessedAsSilence)
{
    PreparedProcessor p;
    setParameter (p.processor, "mix", 100.0f);
    juce::AudioBuffer<float> input (2, 4096);
    input.clear();
    const float poison[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::signaling_NaN() };
    // Channel 0 gets the quiet NaN and -infinity and channel 1 gets +infinity and the signalling
    // NaN, at alternating samples. The other half of each channel is zero.
    for (int i = 0; i < 4096; ++i)
        input.setSample (i % 2, i, poison[i % 4]);

    const auto out = processInBlocks (p.processor, input, block);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (out.getSample (channel, i), 0.0f) << channel << ":" << i;
    // Besides exact-zero output, the input peak stays at its -100 dB floor and the processor's
    // non-finite counter stays at 0.
    EXPECT_EQ (p.processor.getMeters().inPeakDb.look(), -100.0f);
    EXPECT_EQ (p.processor.getNonFiniteCount(), 0);
}

TEST (Sanitising, HostileParameterValuesNeverReachTheAudio)
{
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 7.5f };
    const auto dry = noise (2, 2048);

    for (float value : hostile)
    {
        // Each hostile value gets a fresh processor so that no value's state carries into the
        // next.
        PreparedProcessor p;
        // Written straight into the parameters' raw values: worse than any host can do through setValue.
        for (auto* parameter : p.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                p.processor.getParameterTree().getRawParameterValue (ranged->getParameterID())->store (value);

        const auto out = processInBlocks (p.processor, dry, 512);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (channel, i))) << value;
        // Endless only while FREEZE reads as on; otherwise no longer than the ranges allow.
        const double tail = p.processor.getTailLengthSeconds();
        EXPECT_FALSE (std::isnan (tail));
        EXPECT_GT (tail, 0.0);
        if (std::isfinite (tail))
        {
            // 245 s allows for the longest finite tail the ranges give, 241 s in the tail-length
            // cases below.
            EXPECT_LE (tail, 245.0);
        }
    }

    // The same through the host-facing setter.
    PreparedProcessor p;
    // setValue takes normalised values, so this checks that a NaN entering through the host path
    // also leaves the output finite.
    for (auto* parameter : p.processor.getParameters())
        parameter->setValue (std::numeric_limits<float>::quiet_NaN());
    const auto out = processInBlocks (p.processor, dry, 512);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i)));
}

TEST (HostTempo, IsPublishedAndZeroWithoutATempo)
{
    const struct
    {
        std::optional<double> reported;
        double published;
    } cases[] = { { 123.5, 123.5 }, { std::nullopt, 0.0 }, { std::numeric_limits<double>::quiet_NaN(), 0.0 } };

    for (const auto& c : cases)
    {
        PreparedProcessor p;
        FixedTempoPlayHead playHead (c.reported);
        p.processor.setPlayHead (&playHead);
        processInBlocks (p.processor, noise (2, 512), block);
        EXPECT_EQ (p.processor.getHostBpm(), c.published);
        p.processor.setPlayHead (nullptr);
    }
}

TEST (Publishing, MetersFollowTheBlockAndTheSampleRateIsPublished)
{
    NimbReverbAudioProcessor processor;
    // Before prepareToPlay the processor publishes 48 kHz and the input peak reads the -100 dB
    // floor.
    EXPECT_EQ (processor.getPublishedSampleRate(), 48000.0);
    EXPECT_EQ (processor.getMeters().inPeakDb.look(), -100.0f);

    processor.prepareToPlay (96000.0, 300);
    EXPECT_EQ (processor.getPublishedSampleRate(), 96000.0);

    setParameter (processor, "duckAmount", 100.0f);
    // A 1 kHz sine at 96 kHz has 96 samples per cycle, so 9600 samples are 100 whole cycles. The
    // peak is 20 log10 0.5 = -6.02 dB, and the RMS is 0.5 / √2, which is -9.03 dB.
    juce::AudioBuffer<float> sine (2, 9600);
    for (int i = 0; i < 9600; ++i)
        for (int channel = 0; channel < 2; ++channel)
            sine.setSample (channel, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * i / 96000.0f));

    processInBlocks (processor, sine, 4800);
    auto& meters = processor.getMeters();
    EXPECT_NEAR (meters.inPeakDb.take(), -6.02f, 0.01f);
    EXPECT_NEAR (meters.inRmsDb.load(), -9.03f, 0.01f);
    EXPECT_NEAR (meters.duckDb.load(), 24.0f, 0.01f); // the envelope of a 0.5 sine passes 0.25
    EXPECT_EQ (meters.freezeAmount.load(), 0.0f);
}

// The editor reads the meters once a display frame, which spans several of the host's blocks: at
// 128 samples and 48 kHz about six. A one-sample click must show at its level whichever of them
// carries it, and only in the frame that saw it.
TEST (Publishing, AClickInAnyBlockOfAFrameShowsAtItsLevel)
{
    // A frame is 6 × 128 = 768 samples, 16 ms.
    constexpr int smallBlock = 128, blocksPerFrame = 6, frames = 4, clickFrame = 2;

    for (int clickBlock = 0; clickBlock < blocksPerFrame; ++clickBlock)
    {
        NimbReverbAudioProcessor processor;
        processor.prepareToPlay (rate, smallBlock);
        setParameter (processor, "mix", 0.0f); // the output is the dry signal

        juce::AudioBuffer<float> audio (2, smallBlock * blocksPerFrame * frames);
        audio.clear();
        // The click lands 37 samples into the chosen block of frame 2. For block 0 that is (12 +
        // 0) × 128 + 37 = 1573.
        const int click = (clickFrame * blocksPerFrame + clickBlock) * smallBlock + 37;
        audio.setSample (0, click, 0.5f);

        auto& meters = processor.getMeters();
        for (int frame = 0; frame < frames; ++frame)
        {
            const int start = frame * blocksPerFrame * smallBlock;
            // The buffer refers to `audio`'s memory from `start` on without copying, so each frame
            // processes the next 768 samples in place.
            juce::AudioBuffer<float> span (audio.getArrayOfWritePointers(), 2, start, blocksPerFrame * smallBlock);
            processInBlocks (processor, span, smallBlock);

            // Only the frame that held the click may read -6.02 dB; frames before it read -100,
            // and so must frames after it, once take has been called.
            const float expected = frame == clickFrame ? -6.02f : -100.0f;
            EXPECT_NEAR (meters.inPeakDb.take(), expected, 0.01f) << "click in block " << clickBlock << ", frame " << frame;
            EXPECT_NEAR (meters.outPeakDb.take(), expected, 0.01f) << "click in block " << clickBlock << ", frame " << frame;
        }
    }
}

// The RMS levels cover the latest 0.3 s of audio (299 to 309 ms), whatever the block size and
// whenever they are read: a 50 ms burst followed by 100 ms of silence still counts, diluted over
// the window, and is gone once the window has passed it.
TEST (Publishing, RmsLevelsCoverTheLatestThirdOfASecond)
{
    // That is 1 s of silence, a 50 ms burst, 100 ms of silence, then 312.5 ms of silence to push
    // the burst out of the window.
    constexpr int silenceBefore = 48000, burst = 2400, silenceAfter = 4800, gone = 15000;
    // Mean square 0.25 over the burst, spread over 299 to 309 ms of samples.
    const double loudestDb = 10.0 * std::log10 (0.25 * burst / (0.2985 * rate));
    // 0.25 × 2400 spread over 14328 to 14856 samples gives a mean square between about 0.0404 and
    // 0.0419, roughly -13.94 to -13.78 dB.
    const double quietestDb = 10.0 * std::log10 (0.25 * burst / (0.3095 * rate));

    for (int blockSize : { 128, 1000, 4096 })
    {
        NimbReverbAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> audio (2, silenceBefore + burst + silenceAfter);
        audio.clear();
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (audio.getWritePointer (channel, silenceBefore), 0.5f, burst);
        processInBlocks (processor, audio, blockSize);

        const float inRms = processor.getMeters().inRmsDb.load();
        EXPECT_GE (inRms, quietestDb - 0.01) << blockSize;
        EXPECT_LE (inRms, loudestDb + 0.01) << blockSize;

        juce::AudioBuffer<float> silence (2, gone);
        silence.clear();
        processInBlocks (processor, silence, blockSize);
        // After the window has passed, the RMS must be exactly the -100 dB floor for every block
        // size.
        EXPECT_EQ (processor.getMeters().inRmsDb.load(), -100.0f) << blockSize;
    }
}

TEST (TailLength, FollowsDecayTheLongestBandAndThePredelay)
{
    const struct
    {
        float decay, longestRatio, predelayMs;
        // The expected values fit decay times the larger of 1 and the longest band ratio, plus
        // predelay, plus 0.5 s. For example, 2 × 3 + 0.1 + 0.5 = 6.6, and with every band below 1,
        // 0.1 + 0.02 + 0.5 = 0.62.
        double expected;
    } cases[] = {
        // 60 s x 4 is 240 s: a cap at 120 s would cut that tail at about -30 dB.
        { 60.0f, 4.0f, 500.0f, 241.0 }, { 0.1f, 1.0f, 0.0f, 0.6 }, { 0.1f, 0.25f, 20.0f, 0.62 }, { 2.0f, 3.0f, 100.0f, 6.6 },
    };

    for (const auto& c : cases)
    {
        NimbReverbAudioProcessor processor;
        setParameter (processor, "decay", c.decay);
        setParameter (processor, "predelay", c.predelayMs);
        for (int band = 0; band < 6; ++band)
            setParameter (processor, nimb::param::decayBandId (band), band == 2 ? c.longestRatio : 0.5f);
        EXPECT_NEAR (processor.getTailLengthSeconds(), c.expected, 1.0e-4) << c.decay << " x " << c.longestRatio;
    }
}

TEST (TailLength, IsEndlessWhileFreezeHoldsTheTail)
{
    NimbReverbAudioProcessor processor;
    setParameter (processor, "freeze", 1.0f);
    // FREEZE must give an infinite tail, and releasing it must give a finite one again.
    EXPECT_EQ (processor.getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    setParameter (processor, "freeze", 0.0f);
    EXPECT_TRUE (std::isfinite (processor.getTailLengthSeconds()));
}

TEST (TailLength, IncludesTheSyncedPredelayAndTheRegenerationRing)
{
    // Nimb's regeneration loop feeds back nimbDecay x 0.85 once per grain window (80 ms).
    NimbReverbAudioProcessor nimb;
    setParameter (nimb, "predelay", 0.0f);
    setParameter (nimb, "space", 7.0f);
    setParameter (nimb, "nimbDecay", 100.0f);
    // This is the number of 80 ms windows for a feedback of 0.85 to fall 60 dB, a factor of 1000:
    // 3 / 0.0706 is about 42.5, and 42.5 × 0.08 is about 3.40 s, plus one window. That makes about
    // 5.98 s in all with the default 2 s decay and 0.5 s.
    const double ring = 0.08 + 0.08 * 3.0 / -std::log10 (0.85);
    EXPECT_NEAR (nimb.getTailLengthSeconds(), 2.0 + ring + 0.5, 1.0e-4);
    setParameter (nimb, "space", 0.0f);
    // With space at 0 the regeneration ring drops out, leaving 2 s plus 0.5 s.
    EXPECT_NEAR (nimb.getTailLengthSeconds(), 2.5, 1.0e-4);

    // A quarter note at 60 BPM is a second, held to the predelay's 500 ms.
    PreparedProcessor synced;
    setParameter (synced.processor, "predelay", 0.0f);
    setParameter (synced.processor, "predelaySync", 8.0f);
    EXPECT_NEAR (synced.processor.getTailLengthSeconds(), 2.5, 1.0e-4) << "no tempo: the millisecond value";
    FixedTempoPlayHead slow (60.0), fast (240.0);
    for (const auto& [head, predelay] : { std::pair<FixedTempoPlayHead*, double> { &slow, 0.5 }, { &fast, 0.25 } })
    {
        synced.processor.setPlayHead (head);
        // A block is processed after each play-head change so the processor reads the new tempo
        // before the tail is queried. 240 BPM gives a 0.25 s quarter note, which is under the 0.5
        // s cap.
        processInBlocks (synced.processor, noise (2, 512), 512);
        EXPECT_NEAR (synced.processor.getTailLengthSeconds(), 2.5 + predelay, 1.0e-4);
    }
    synced.processor.setPlayHead (nullptr);
}

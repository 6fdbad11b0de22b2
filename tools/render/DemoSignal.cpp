/*
 * Synthesises a four-second stereo test phrase from scratch and writes it as a WAV file.
 * makeDemoSignal clears a buffer and mixes three events into it at fixed times: a drum hit at 0.05
 * s, a vowel at 1.0 s and a chord at 2.3 s. Each adder starts at the frame for its time and stops
 * at its own length or at the buffer's end, whichever comes first. writeDemoSignal renders the
 * buffer and hands it to the output file and WAV writer, passing back their error text.
 */
#include "render/DemoSignal.h"

#include "render/RenderAudio.h"
#include "render/RenderFiles.h"

#include <cmath>

namespace nimb::render
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double lengthSeconds = 4.0;

void addDrumHit (juce::AudioBuffer<float>& out, double rate, double at)
{
    // A falling sine thump under a short burst of noise, like a tom.
    juce::Random noise (0x5eed);
    const int start = static_cast<int> (at * rate);
    const int length = static_cast<int> (0.35 * rate);
    double phase = 0.0;
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        // The pitch starts at 60 + 90 = 150 Hz and falls towards 60 Hz with a 1/30 s time
        // constant. The phase is accumulated rather than computed from t because the frequency
        // changes.
        const double pitch = 60.0 + 90.0 * std::exp (-t * 30.0);
        phase += twoPi * pitch / rate;
        const double body = std::sin (phase) * std::exp (-t * 9.0);
        // The noise click decays at 60 per second against the body's 9, so after about 0.1 s it
        // has fallen to exp(-6), or about 0.25 %, and only the thump remains.
        const double click = (noise.nextDouble() * 2.0 - 1.0) * std::exp (-t * 60.0);
        const auto s = static_cast<float> (0.7 * body + 0.35 * click);
        out.addSample (0, start + i, s);
        out.addSample (1, start + i, s);
    }
}

void addVowelBurst (juce::AudioBuffer<float>& out, double rate, double at)
{
    // A sawtooth at a sung pitch with vibrato, shaped by two formant resonators ("ah").
    const int start = static_cast<int> (at * rate);
    const int length = static_cast<int> (0.7 * rate);
    // The resonators at 800 and 1200 Hz are made fresh on each call, so no filter state carries
    // over from an earlier burst.
    juce::IIRFilter formant1, formant2;
    formant1.setCoefficients (juce::IIRCoefficients::makeBandPass (rate, 800.0, 6.0));
    formant2.setCoefficients (juce::IIRCoefficients::makeBandPass (rate, 1200.0, 8.0));
    double phase = 0.0;
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double pitch = 220.0 * (1.0 + 0.01 * std::sin (twoPi * 5.5 * t));
        // The phase is kept in cycles from 0 to 1, so 2·phase − 1 is a rising sawtooth from −1 to
        // 1.
        phase = std::fmod (phase + pitch / rate, 1.0);
        const auto saw = static_cast<float> (2.0 * phase - 1.0);
        // The attack lasts 30 ms and the release the last 80 ms. For example, at t = 0.66 s the
        // second factor is 0.04 / 0.08 = 0.5.
        const double envelope = std::min (1.0, t / 0.03) * std::min (1.0, (0.7 - t) / 0.08);
        const auto s = static_cast<float> (envelope) * (formant1.processSingleSampleRaw (saw) + 0.6f * formant2.processSingleSampleRaw (saw)) * 0.8f;
        out.addSample (0, start + i, s);
        // The right channel is 0.9 of the left, so the vowel sits slightly left.
        out.addSample (1, start + i, s * 0.9f);
    }
}

void addChord (juce::AudioBuffer<float>& out, double rate, double at)
{
    // A minor seventh chord of soft harmonic tones, panned apart.
    const double notes[] = { 196.0, 233.08, 293.66, 349.23 };
    const int start = static_cast<int> (at * rate);
    const int length = static_cast<int> (1.0 * rate);
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        // The envelope rises over 20 ms, decays at a rate of 2.5 per second, and reaches zero over
        // the last 50 ms of the one-second chord.
        const double envelope = std::min (1.0, t / 0.02) * std::exp (-t * 2.5) * std::min (1.0, (1.0 - t) / 0.05);
        for (int n = 0; n < 4; ++n)
        {
            const double tone = std::sin (twoPi * notes[n] * t) + 0.3 * std::sin (twoPi * 2.0 * notes[n] * t);
            const auto s = static_cast<float> (0.12 * envelope * tone);
            // pan runs 0, 1/3, 2/3 and 1 over the four notes. The lowest note has gain 1 on the
            // left and 0.5 on the right; the highest has the reverse.
            const float pan = static_cast<float> (n) / 3.0f;
            out.addSample (0, start + i, s * (1.0f - 0.5f * pan));
            out.addSample (1, start + i, s * (0.5f + 0.5f * pan));
        }
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    // The buffer holds floor(4 · rate) frames, such as 192000 at 48000 Hz. The chord ends at 3.3
    // s, which leaves 0.7 s of silence at the end.
    juce::AudioBuffer<float> out (2, static_cast<int> (lengthSeconds * sampleRate));
    // Cleared first because the adders sum into the buffer with addSample.
    out.clear();
    addDrumHit (out, sampleRate, 0.05);
    addVowelBurst (out, sampleRate, 1.0);
    addChord (out, sampleRate, 2.3);
    return out;
}

juce::String writeDemoSignal (const juce::File& file, double sampleRate)
{
    const auto audio = makeDemoSignal (sampleRate);
    // The parent directory is made before opening, so a path into a new folder can be written.
    file.getParentDirectory().createDirectory();

    OutputFile output;
    if (const auto error = output.open (file); error.isNotEmpty())
        return error;

    juce::String error;
    // false asks for integer samples, which the writer stores as 24-bit. The total frame count is
    // given up front, because the streamed header is written before any audio.
    auto writer = WavOutput::create (output, sampleRate, audio.getNumChannels(), false, audio.getNumSamples(), error);
    if (writer == nullptr)
        return "writing " + file.getFullPathName() + " failed: " + error;

    // A short write, or a failure flagged on the output file, is reported as a failed write.
    if (! writer->write (audio, audio.getNumSamples()) || output.hasFailed())
        return "writing " + file.getFullPathName() + " failed (disk full?)";
    // finish releases the writer before commit, so everything the writer holds has been written
    // before the file is committed.
    writer->finish();
    return output.commit();
}

} // namespace nimb::render

#pragma once

// The renderer's audio in and out, in blocks: memory stays the same however
// long the input, and every frame count is 64-bit.

#include "render/RenderFiles.h"
#include "render/SincResampler.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <vector>

namespace nimb::render
{

// The length of `frames` input frames once resampled from one rate to another:
// their duration at the new rate, and at least up to the first output frame at
// or after the last input frame's time.
juce::int64 resampledLength (juce::int64 frames, double fromRate, double toRate);

// An input file read in blocks. The length is what the file really holds: a
// WAV or AIFF header that declares more than the file's size is not believed,
// a FLAC stream's frames are counted by decoding it, and a reader is never
// asked for frames past the real end (it would make up silence). PCM whose
// samples do not fill their bytes (20 bits in three) is read as the
// left-justified samples it holds.
class InputAudio
{
public:
    // Null with a reason when the file cannot be used.
    static std::unique_ptr<InputAudio> open (const juce::File& file, juce::String& error);

    int getNumChannels() const noexcept { return channels; }
    double getSampleRate() const noexcept { return rate; }

    // The frames the file holds, and the frames its header declares (for a
    // FLAC stream that declares none, the frames it holds).
    juce::int64 getLength() const noexcept { return length; }
    juce::int64 getDeclaredLength() const noexcept { return declared; }

    // Reads the next frames into the start of dest (at least getNumChannels()
    // channels). Returns how many came; fewer than asked only at the end of
    // the audio, or when the file turns out shorter than it was (then
    // wasCutShort() is true).
    int readNext (juce::AudioBuffer<float>& dest, int frames);

    bool wasCutShort() const noexcept { return cutShort; }
    juce::int64 getPosition() const noexcept { return position; }

private:
    InputAudio() = default;

    void readPaddedSamples (juce::AudioBuffer<float>& dest, int frames);

    std::unique_ptr<juce::AudioFormatReader> reader;
    RegularFileInputStream* stream = nullptr; // owned by the reader
    int channels = 0;
    double rate = 0.0;
    juce::int64 length = 0, declared = 0, position = 0;
    int bytesPerFrame = 0; // for uncompressed formats, 0 otherwise
    int paddingMask = 0;   // the bits of a left-justified 32-bit sample that are padding
    bool cutShort = false;
};

// The dry signal at the processing rate: the input, resampled when the rates
// differ (SincResampler: in time with the input, and the same frame for frame
// as resampling the whole file at once), then silence for ever. A resampled
// signal rings on a little past the input's end, into the tail, as the
// kernel's reach lets the last input frames through.
class DrySignal
{
public:
    DrySignal (InputAudio& input, double outputRate);

    // Frames of dry signal at the output rate, the input's length in time.
    juce::int64 getLength() const noexcept { return outputLength; }

    // Fills frames [0, n) of dest's first getNumChannels() channels.
    void readNext (juce::AudioBuffer<float>& dest, int n);

    int getNumChannels() const noexcept { return input.getNumChannels(); }

private:
    void readDirect (juce::AudioBuffer<float>& dest, int n);
    void readResampled (juce::AudioBuffer<float>& dest, int n);
    void holdInput (juce::int64 first, juce::int64 last);

    InputAudio& input;
    std::optional<SincResampler> resampler;
    juce::int64 outputLength, produced = 0;
    juce::AudioBuffer<float> readBuffer;

    // Input frames from windowStart on, silence before 0 and past the end.
    juce::AudioBuffer<float> window;
    juce::int64 windowStart = 0, nextInputFrame = 0;
    int windowFill = 0, chunkFrames = 4096;
};

// Writes a WAV into a stream that cannot seek (a FIFO or a device): the
// header goes first with the sizes of the whole render, as RF64 when they do
// not fit 32 bits. The samples are converted exactly as JUCE's own WAV writer
// converts them, so a stream gets the same bytes as a file.
class StreamingWavWriter
{
public:
    StreamingWavWriter (std::unique_ptr<juce::OutputStream> stream, double sampleRate, int numChannels, bool floatSamples,
                        juce::int64 totalFrames);

    bool writeHeader();
    bool write (const juce::AudioBuffer<float>& buffer, int frames);

private:
    std::unique_ptr<juce::OutputStream> out;
    double rate;
    int channels;
    bool isFloat;
    juce::int64 total;
    juce::HeapBlock<char> scratch;
    int scratchFrames = 0;
};

// A WAV written into an OutputFile, 24-bit PCM or 32-bit float: through
// JUCE's writer where the file can seek back for its sizes, else as a stream
// whose header carries the sizes of the whole output up front.
class WavOutput
{
public:
    // Null with a reason when no writer can be made or the header not written.
    static std::unique_ptr<WavOutput> create (OutputFile& file, double sampleRate, int numChannels, bool floatSamples,
                                              juce::int64 totalFrames, juce::String& error);

    bool write (const juce::AudioBuffer<float>& buffer, int frames);

    // Completes the file (JUCE's writer writes its sizes last). The caller
    // then commits the OutputFile.
    void finish();

private:
    WavOutput() = default;

    std::unique_ptr<juce::AudioFormatWriter> fileWriter;
    std::unique_ptr<StreamingWavWriter> streamWriter;
};

} // namespace nimb::render

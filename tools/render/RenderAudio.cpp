#include "render/RenderAudio.h"

#include "render/InputHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace nimb::render
{
namespace
{
// A compressed file can hold at most this many frames per byte (a FLAC frame
// of 65535 constant samples takes a dozen bytes), so no compressed header may
// declare more than this bound; the reader makes up silence past the real end.
// FLAC is counted instead; this bounds the other compressed formats.
constexpr juce::int64 mostFramesPerCompressedByte = 8192;

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

// The sample sizes the WAV and AIFF readers decode; any other they would
// turn into silence.
bool decodesSampleSize (const juce::AudioFormatReader& reader)
{
    const auto bits = reader.bitsPerSample;
    return reader.usesFloatingPointData ? bits == 32 : bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
} // namespace

juce::int64 resampledLength (juce::int64 frames, double fromRate, double toRate)
{
    if (fromRate == toRate)
        return frames;

    // In extended precision, so whole-number rates give exact lengths.
    const auto scale = static_cast<long double> (toRate) / static_cast<long double> (fromRate);
    const auto duration = static_cast<juce::int64> (std::ceil (static_cast<long double> (frames) * scale));

    // Going down in rate, the last input frame's time can fall past the frame
    // that ends the input's duration; the frame at or after that time is kept
    // too, so its impulse keeps its peak and nine tenths of its energy or more.
    const auto lastFrameTime = static_cast<long double> (frames - 1) * scale;
    const auto throughLastFrame = static_cast<juce::int64> (std::ceil (lastFrameTime)) + 1;
    return std::max<juce::int64> ({ 1, duration, throughLastFrame });
}

//==============================================================================
std::unique_ptr<InputAudio> InputAudio::open (const juce::File& file, juce::String& error)
{
    auto stream = RegularFileInputStream::open (file, error);
    if (stream == nullptr)
        return {};
    auto* rawStream = stream.get();
    const auto fileSize = stream->getTotalLength();

    const auto header = inspectInputHeader (*stream);
    if (header.refusal.isNotEmpty())
    {
        error = header.refusal;
        return {};
    }
    if (header.patch)
        stream->overlay (header.patch->offset, header.patch->bytes);

    // Only the formats whose length is known before rendering: a WAV or AIFF
    // by its size, a FLAC by counting its frames. An Ogg Vorbis reader takes
    // its length on trust from the last page and makes up silence past the
    // real end, so it is not offered.
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + " as WAV, AIFF or FLAC audio";
        return {};
    }

    if (reader->numChannels > 2)
    {
        error = "the input has " + juce::String (reader->numChannels) + " channels; at most 2 are supported";
        return {};
    }

    if (isUncompressed (*reader) && ! decodesSampleSize (*reader))
    {
        error = "the input's " + juce::String (reader->bitsPerSample) + "-bit " + (reader->usesFloatingPointData ? "floating-point " : "")
              + "samples are not supported";
        return {};
    }

    std::unique_ptr<InputAudio> input (new InputAudio());
    input->channels = static_cast<int> (reader->numChannels);
    input->rate = reader->sampleRate;
    input->declared = std::max<juce::int64> (0, reader->lengthInSamples);
    input->stream = rawStream;
    input->reader = std::move (reader);
    if (header.validBits > 0 && header.validBits < 32)
        input->paddingMask = static_cast<int> ((1u << (32 - header.validBits)) - 1u);

    if (header.flacDeclaredFrames && input->reader->getFormatName() == "FLAC file")
    {
        // With the header's count hidden, the reader decoded the whole stream
        // to count its frames; the stream ends where they end.
        const auto decoded = input->declared;
        input->declared = *header.flacDeclaredFrames > 0 ? *header.flacDeclaredFrames : decoded;
        input->length = std::min (input->declared, decoded);
    }
    else if (input->declared > 0 && input->channels > 0)
    {
        if (isUncompressed (*input->reader) && input->reader->bitsPerSample >= 8)
        {
            // Where the sample data starts: where the reader goes for the first frame.
            input->bytesPerFrame = input->channels * static_cast<int> (input->reader->bitsPerSample / 8);
            juce::AudioBuffer<float> probe (input->channels, 1);
            input->reader->read (&probe, 0, 1, 0, true, true);
            const auto dataStart = rawStream->lastReadStart();
            const auto available = std::max<juce::int64> (0, fileSize - dataStart) / input->bytesPerFrame;
            input->length = std::min (input->declared, available);
        }
        else
        {
            input->length = std::min (input->declared, fileSize * mostFramesPerCompressedByte);
        }
    }

    if (input->length <= 0 || input->channels == 0)
    {
        error = "the input " + file.getFileName() + " holds no audio";
        return {};
    }
    return input;
}

int InputAudio::readNext (juce::AudioBuffer<float>& dest, int frames)
{
    const auto n = static_cast<int> (std::min<juce::int64> (frames, length - position));
    if (n <= 0)
        return 0;

    stream->resetMissingBytes();
    if (paddingMask != 0)
        readPaddedSamples (dest, n);
    else
        reader->read (&dest, 0, n, position, true, true);

    int valid = n;
    if (stream->hadReadError() || (bytesPerFrame > 0 && stream->missingBytes() > 0))
    {
        // The file shrank since it was opened: keep only what it held.
        const auto missingFrames = (stream->missingBytes() + bytesPerFrame - 1) / std::max (1, bytesPerFrame);
        valid = stream->hadReadError() ? 0 : static_cast<int> (std::max<juce::int64> (0, n - missingFrames));
        cutShort = true;
        length = position + valid;
    }

    position += valid;
    return valid;
}

// As the reader's own float conversion, with the padding bits below the
// sample cleared: they are zero by the format's rules, and anything else there
// is not sound.
void InputAudio::readPaddedSamples (juce::AudioBuffer<float>& dest, int frames)
{
    int* samples[2] = {};
    for (int channel = 0; channel < channels; ++channel)
        samples[channel] = reinterpret_cast<int*> (dest.getWritePointer (channel));
    reader->read (samples, channels, position, frames, true);

    constexpr auto scale = 1.0f / static_cast<float> (0x7fffffff);
    for (int channel = 0; channel < channels; ++channel)
    {
        for (int i = 0; i < frames; ++i)
            samples[channel][i] &= ~paddingMask;
        juce::FloatVectorOperations::convertFixedToFloat (dest.getWritePointer (channel), samples[channel], scale, frames);
    }
}

//==============================================================================
DrySignal::DrySignal (InputAudio& inputToUse, double outputRate)
    : input (inputToUse),
      outputLength (resampledLength (inputToUse.getLength(), inputToUse.getSampleRate(), outputRate))
{
    const int channels = input.getNumChannels();
    constexpr int readFrames = 8192;
    readBuffer.setSize (channels, readFrames);

    if (input.getSampleRate() != outputRate)
    {
        resampler.emplace (input.getSampleRate(), outputRate);
        // Output frames per pass: fewer when each reaches far into the input,
        // so the window of input frames stays a few hundred kB.
        const double inputPerOutput = input.getSampleRate() / outputRate;
        chunkFrames = static_cast<int> (std::clamp (65536.0 / inputPerOutput, 1.0, 4096.0));
        window.setSize (channels, static_cast<int> (std::ceil (chunkFrames * inputPerOutput)) + resampler->span() + 4);
        windowStart = resampler->firstInputFor (0);
    }
}

void DrySignal::readNext (juce::AudioBuffer<float>& dest, int n)
{
    if (resampler)
        readResampled (dest, n);
    else
        readDirect (dest, n);
    produced += n;
}

void DrySignal::readDirect (juce::AudioBuffer<float>& dest, int n)
{
    const int channels = input.getNumChannels();
    const int real = static_cast<int> (std::clamp<juce::int64> (outputLength - produced, 0, n));
    if (readBuffer.getNumSamples() < n)
        readBuffer.setSize (channels, n);

    int got = 0;
    while (got < real)
    {
        juce::AudioBuffer<float> view (readBuffer.getArrayOfWritePointers(), channels, got, real - got);
        const int frames = input.readNext (view, real - got);
        if (frames <= 0)
            break;
        got += frames;
    }
    for (int channel = 0; channel < channels; ++channel)
    {
        if (got > 0)
            dest.copyFrom (channel, 0, readBuffer, channel, 0, got);
        dest.clear (channel, got, n - got);
    }
}

void DrySignal::readResampled (juce::AudioBuffer<float>& dest, int n)
{
    const int channels = input.getNumChannels();
    for (int done = 0; done < n;)
    {
        const auto first = produced + done;
        // Once the kernel has passed the input's last frame, silence for ever.
        if (resampler->firstInputFor (first) >= input.getLength())
        {
            for (int channel = 0; channel < channels; ++channel)
                dest.clear (channel, done, n - done);
            return;
        }

        const int chunk = std::min (chunkFrames, n - done);
        holdInput (resampler->firstInputFor (first), resampler->lastInputFor (first + chunk - 1));
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* held = window.getReadPointer (channel);
            auto* out = dest.getWritePointer (channel, done);
            for (int i = 0; i < chunk; ++i)
                out[i] = resampler->outputAt (first + i, held, windowStart);
        }
        done += chunk;
    }
}

// Makes the window hold input frames first to last: drops those before first
// and reads on, silence standing in before 0 and past the input's end. One
// chunk's first frame never lies past the last chunk's last (each output
// frame reaches further than the step between two), so no input is skipped.
void DrySignal::holdInput (juce::int64 first, juce::int64 last)
{
    const int channels = input.getNumChannels();
    const auto drop = static_cast<int> (std::clamp<juce::int64> (first - windowStart, 0, windowFill));
    if (drop > 0)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            auto* samples = window.getWritePointer (channel);
            std::memmove (samples, samples + drop, static_cast<std::size_t> (windowFill - drop) * sizeof (float));
        }
        windowFill -= drop;
        windowStart += drop;
    }

    while (windowStart + windowFill <= last)
    {
        const auto next = windowStart + windowFill;
        const auto wanted = static_cast<int> (std::min<juce::int64> (last + 1 - next, window.getNumSamples() - windowFill));
        if (wanted <= 0)
            break; // cannot happen: the window is sized for a whole chunk's reach
        int got = 0;
        if (next >= 0 && next == nextInputFrame && next < input.getLength())
        {
            const auto frames = static_cast<int> (std::min<juce::int64> ({ wanted, readBuffer.getNumSamples(), input.getLength() - next }));
            got = std::max (0, input.readNext (readBuffer, frames));
            for (int channel = 0; channel < channels && got > 0; ++channel)
                window.copyFrom (channel, windowFill, readBuffer, channel, 0, got);
            nextInputFrame += got;
        }

        // Before the input starts, and past its end, the input is silent.
        if (got == 0)
        {
            const auto silent = next < 0 ? std::min<juce::int64> (wanted, -next) : wanted;
            for (int channel = 0; channel < channels; ++channel)
                window.clear (channel, windowFill, static_cast<int> (silent));
            got = static_cast<int> (silent);
            if (next >= 0)
                nextInputFrame = std::max (nextInputFrame, next + got);
        }
        windowFill += got;
    }
}

//==============================================================================
StreamingWavWriter::StreamingWavWriter (std::unique_ptr<juce::OutputStream> stream, double sampleRate, int numChannels,
                                        bool floatSamples, juce::int64 totalFrames)
    : out (std::move (stream)), rate (sampleRate), channels (numChannels), isFloat (floatSamples), total (totalFrames)
{
}

bool StreamingWavWriter::writeHeader()
{
    const juce::uint64 bytesPerSample = isFloat ? 4 : 3;
    const juce::uint64 blockAlign = bytesPerSample * static_cast<juce::uint64> (channels);
    const juce::uint64 dataBytes = blockAlign * static_cast<juce::uint64> (total);
    const juce::uint64 pad = dataBytes & 1;
    constexpr juce::uint64 fmtBytes = 16;
    const juce::uint64 riffBody = 4 + (8 + fmtBytes) + (8 + dataBytes + pad);
    const bool rf64 = riffBody > 0xffffffffull;
    constexpr juce::uint64 ds64Bytes = 28;

    juce::MemoryOutputStream header;
    const auto tag = [&header] (const char* name) { header.write (name, 4); };

    tag (rf64 ? "RF64" : "RIFF");
    header.writeInt (rf64 ? -1 : static_cast<int> (riffBody));
    tag ("WAVE");
    if (rf64)
    {
        tag ("ds64");
        header.writeInt (static_cast<int> (ds64Bytes));
        header.writeInt64 (static_cast<juce::int64> (riffBody + 8 + ds64Bytes));
        header.writeInt64 (static_cast<juce::int64> (dataBytes));
        header.writeInt64 (total);
        header.writeInt (0); // no table
    }
    tag ("fmt ");
    header.writeInt (static_cast<int> (fmtBytes));
    header.writeShort (static_cast<short> (isFloat ? 3 : 1)); // IEEE float or PCM
    header.writeShort (static_cast<short> (channels));
    header.writeInt (static_cast<int> (rate));
    header.writeInt (static_cast<int> (blockAlign * static_cast<juce::uint64> (rate)));
    header.writeShort (static_cast<short> (blockAlign));
    header.writeShort (static_cast<short> (bytesPerSample * 8));
    tag ("data");
    header.writeInt (rf64 ? -1 : static_cast<int> (dataBytes));

    return out->write (header.getData(), header.getDataSize());
}

bool StreamingWavWriter::write (const juce::AudioBuffer<float>& buffer, int frames)
{
    const int bytesPerSample = isFloat ? 4 : 3;
    if (scratchFrames < frames)
    {
        scratch.allocate (static_cast<std::size_t> (frames * channels * bytesPerSample), false);
        scratchFrames = frames;
    }

    auto* byte = reinterpret_cast<juce::uint8*> (scratch.get());
    for (int i = 0; i < frames; ++i)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            const float sample = buffer.getSample (channel, i);
            if (isFloat)
            {
                juce::uint32 bits = 0;
                std::memcpy (&bits, &sample, 4);
                bits = juce::ByteOrder::swapIfBigEndian (bits);
                std::memcpy (byte, &bits, 4);
                byte += 4;
                continue;
            }

            // As JUCE's writer does: to 32-bit integers, then the top 24 bits.
            const double value = sample;
            const int wide = value <= -1.0 ? std::numeric_limits<int>::min()
                           : value >= 1.0  ? std::numeric_limits<int>::max()
                                           : juce::roundToInt (std::numeric_limits<int>::max() * value);
            const int narrow = wide >> 8;
            byte[0] = static_cast<juce::uint8> (narrow & 0xff);
            byte[1] = static_cast<juce::uint8> ((narrow >> 8) & 0xff);
            byte[2] = static_cast<juce::uint8> ((narrow >> 16) & 0xff);
            byte += 3;
        }
    }

    return out->write (scratch.get(), static_cast<std::size_t> (frames * channels * bytesPerSample));
}

//==============================================================================
std::unique_ptr<WavOutput> WavOutput::create (OutputFile& file, double sampleRate, int numChannels, bool floatSamples,
                                              juce::int64 totalFrames, juce::String& error)
{
    std::unique_ptr<WavOutput> output (new WavOutput());
    if (file.isStream())
    {
        output->streamWriter = std::make_unique<StreamingWavWriter> (file.createStream(), sampleRate, numChannels, floatSamples, totalFrames);
        if (! output->streamWriter->writeHeader())
        {
            error = "the WAV header could not be written";
            return {};
        }
        return output;
    }

    auto stream = file.createStream();
    juce::WavAudioFormat wav;
    output->fileWriter.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), floatSamples ? 32 : 24, {}, 0));
    if (output->fileWriter == nullptr)
    {
        error = "cannot create a WAV writer";
        return {};
    }
    stream.release(); // the writer owns the stream now
    return output;
}

bool WavOutput::write (const juce::AudioBuffer<float>& buffer, int frames)
{
    return streamWriter != nullptr ? streamWriter->write (buffer, frames) : fileWriter->writeFromAudioSampleBuffer (buffer, 0, frames);
}

void WavOutput::finish()
{
    fileWriter.reset();
    streamWriter.reset();
}

} // namespace nimb::render

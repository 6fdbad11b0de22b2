// nimb-decay: prints the reverberation time per decay band of an impulse
// response file, optionally against requested times, and can plot the decay.

#include "analysis/DecayAnalysis.h"
#include "analysis/DecayCommandLine.h"
#include "render/RenderAudio.h"
#include "render/RenderFiles.h"
#include "version/ToolVersion.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// An impulse response needs seconds, not hours: a longer file is refused
// before its samples take the memory.
constexpr double longestResponseSeconds = 600.0;
// A cap on frames that does not depend on the rate: 1 << 26 is 67,108,864 frames. At 48 kHz the
// 600 s limit (28.8 million frames) is reached first, but at 192 kHz 600 s would be 115.2 million
// frames, so this cap refuses anything past about 349 s.
constexpr juce::int64 mostResponseFrames = juce::int64 (1) << 26;

// One channel's samples together with their rate, so that main can require every input to share
// one rate.
struct MonoSignal
{
    std::vector<float> samples;
    double sampleRate = 0.0;
};

// A name for messages, as the user typed it and safe for the terminal.
std::string shown (const std::string& path) { return nimb::render::escapeControlCharacters (juce::String::fromUTF8 (path.c_str())); }

// One channel of a regular file, read through the renderer's reader: only
// WAV, AIFF and FLAC, never a FIFO or a device, and no more frames than the
// file really holds, whatever its header claims.
MonoSignal readChannel (const std::string& path, int channel)
{
    // A relative path resolves against the working directory, and the UTF-8 conversion keeps
    // non-ASCII names intact.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    juce::String error;
    auto input = nimb::render::InputAudio::open (file, error);
    // open signals failure with a null reader and a message in error; the message is escaped
    // because it can carry the path.
    if (input == nullptr)
        throw std::runtime_error (nimb::render::escapeControlCharacters (error));

    const int numChannels = input->getNumChannels();
    // Channels count from zero, so a stereo file has channels 0 and 1, and asking for channel 2
    // stops here.
    if (channel >= numChannels)
        throw std::runtime_error (shown (path) + " has " + std::to_string (numChannels) + " channel(s), so there is no channel "
                                  + std::to_string (channel));
    // Written as a negated comparison so that a NaN rate is refused as well, since NaN > 0.0 is
    // false.
    if (! (input->getSampleRate() > 0.0))
        throw std::runtime_error (shown (path) + " has no valid sample rate");

    const auto length = input->getLength();
    // Both limits are checked before any memory is reserved, and the seconds limit is compared in
    // double so that rate times seconds cannot overflow.
    if (length > mostResponseFrames || static_cast<double> (length) > longestResponseSeconds * input->getSampleRate())
        throw std::runtime_error (shown (path) + " is longer than an impulse response needs (at most "
                                  + std::to_string (static_cast<int> (longestResponseSeconds)) + " s)");

    MonoSignal signal { {}, input->getSampleRate() };
    // Reserving the header's length is bounded by the checks above.
    signal.samples.reserve (static_cast<std::size_t> (length));
    // The block holds every channel of the file because the reader fills them all; only the chosen
    // channel is copied out, 65536 frames at a time.
    juce::AudioBuffer<float> block (numChannels, 65536);
    while (static_cast<juce::int64> (signal.samples.size()) < length)
    {
        const int got = input->readNext (block, block.getNumSamples());
        // A read that returns nothing ends the loop early; wasCutShort below decides whether that
        // counts as an error.
        if (got <= 0)
            break;
        const float* samples = block.getReadPointer (channel);
        signal.samples.insert (signal.samples.end(), samples, samples + got);
    }
    // A file that shrank while it was being read is reported rather than analysed as a shorter
    // response.
    if (input->wasCutShort())
        throw std::runtime_error (shown (path) + " became shorter while it was being read");
    return signal;
}

} // namespace

int main (int argc, char* argv[])
{
    if (nimb::tools::answeredVersion (argc, argv, "nimb-decay"))
        return 0;

    using namespace nimb::analysis;

    DecayCommandOptions options;
    try
    {
        // argv + 1 skips the program name, which matches the parser's contract.
        options = parseDecayCommandLine (std::vector<std::string> (argv + 1, argv + argc));
    }
    catch (const std::invalid_argument& e)
    {
        std::cerr << "nimb-decay: " << nimb::render::escapeControlCharacters (juce::String::fromUTF8 (e.what())) << " (try --help)\n";
        // Exit code 2 marks a usage error, while 1 below marks a failure to read, analyse or
        // write.
        return 2;
    }

    if (options.showHelp)
    {
        std::cout << decayCommandUsage();
        return 0;
    }

    try
    {
        std::vector<std::vector<float>> responses;
        double sampleRate = 0.0;
        for (const auto& path : options.inputPaths)
        {
            auto signal = readChannel (path, options.channel);
            // sampleRate stays 0 until the first file sets it, and every later file must match it
            // exactly: for example, a 44.1 kHz file after a 48 kHz one is refused, and the message
            // names the first file.
            if (sampleRate > 0.0 && signal.sampleRate != sampleRate)
                throw std::runtime_error (shown (path) + " has another sample rate than " + shown (options.inputPaths.front()));
            sampleRate = signal.sampleRate;
            responses.push_back (std::move (signal.samples));
        }

        // The one analysis of the first response feeds both the band table and the plot.
        const auto analysis = analyseDecay (responses.front(), sampleRate);
        std::cout << formatDecayTable (analysis, options.requestedSeconds) << '\n'
                  << formatNodeTable (analyseNodeDecays (responses, sampleRate), options.requestedSeconds);

        if (options.svgPath)
        {
            const auto svg = decayPlotSvg (analysis);
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (options.svgPath->c_str()));
            // The writer returns write's result so that writeOutputFile can report a failed write;
            // a non-empty error string means failure.
            const auto write = [&svg] (juce::OutputStream& out) { return out.write (svg.data(), svg.size()); };
            if (const auto error = nimb::render::writeOutputFile (file, write); error.isNotEmpty())
                throw std::runtime_error (nimb::render::escapeControlCharacters (error));
        }
    }
    catch (const std::exception& e)
    {
        // Messages that quote a path were escaped when they were built, so what() is printed as it
        // stands.
        std::cerr << "nimb-decay: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

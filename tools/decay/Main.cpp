// nimb-decay: prints the reverberation time per decay band of an impulse
// response file, optionally against requested times, and can plot the decay.

#include "analysis/DecayAnalysis.h"
#include "analysis/DecayCommandLine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

struct MonoSignal
{
    std::vector<float> samples;
    double sampleRate = 0.0;
};

MonoSignal readChannel (const std::string& path, int channel)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    if (! file.existsAsFile())
        throw std::runtime_error ("no such file: " + path);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + path + " as an audio file");

    const auto numChannels = static_cast<int> (reader->numChannels);
    if (channel >= numChannels)
        throw std::runtime_error (path + " has " + std::to_string (numChannels) + " channel(s), so there is no channel "
                                  + std::to_string (channel));
    if (reader->lengthInSamples <= 0)
        throw std::runtime_error (path + " contains no samples");
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw std::runtime_error (path + " is too long to analyse");
    if (! (reader->sampleRate > 0.0))
        throw std::runtime_error (path + " has no valid sample rate");

    const auto length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (numChannels, length);
    if (! reader->read (buffer.getArrayOfWritePointers(), numChannels, 0, length))
        throw std::runtime_error ("reading " + path + " failed");

    const float* samples = buffer.getReadPointer (channel);
    return { std::vector<float> (samples, samples + length), reader->sampleRate };
}

} // namespace

int main (int argc, char* argv[])
{
    using namespace nimb::analysis;

    DecayCommandOptions options;
    try
    {
        options = parseDecayCommandLine (std::vector<std::string> (argv + 1, argv + argc));
    }
    catch (const std::invalid_argument& e)
    {
        std::cerr << "nimb-decay: " << e.what() << " (try --help)\n";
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
            if (sampleRate > 0.0 && signal.sampleRate != sampleRate)
                throw std::runtime_error (path + " has another sample rate than " + options.inputPaths.front());
            sampleRate = signal.sampleRate;
            responses.push_back (std::move (signal.samples));
        }

        const auto analysis = analyseDecay (responses.front(), sampleRate);
        std::cout << formatDecayTable (analysis, options.requestedSeconds) << '\n'
                  << formatNodeTable (analyseNodeDecays (responses, sampleRate), options.requestedSeconds);

        if (options.svgPath)
        {
            std::ofstream svg (*options.svgPath);
            svg << decayPlotSvg (analysis);
            svg.close();
            if (svg.fail())
                throw std::runtime_error ("cannot write " + *options.svgPath);
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "nimb-decay: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

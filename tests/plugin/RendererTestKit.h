#pragma once

// The renderer run in this process as its command line would run it, and its output read back.

#include "render/RenderJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <sstream>
#include <string>

namespace nimb::test
{
struct RenderResult
{
    int exitCode;
    std::string out, err;
};

inline RenderResult runRenderer (const juce::StringArray& args)
{
    std::ostringstream out, err;
    const int code = nimb::render::runCommandLine (args, out, err, false);
    return { code, out.str(), err.str() };
}

inline std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}
} // namespace nimb::test

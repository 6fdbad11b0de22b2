#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace nimb::render
{

struct ParameterSetting
{
    juce::String id;
    juce::String value;
};

struct Options
{
    juce::File input;
    juce::File output;
    std::vector<ParameterSetting> settings;
    std::optional<double> tailSeconds;   // default: the processor's own tail length
    int blockSize = 512;
    std::optional<double> sampleRate;    // default: the input's rate
    bool floatOutput = false;            // 32-bit float instead of 24-bit PCM
    std::optional<juce::File> state;     // a saved session state block, loaded first
    std::optional<int> program;          // a host program, applied after the state
    std::optional<juce::File> presetFile; // a user preset file, applied after the program
    std::optional<juce::String> savePresetAs; // stores the render's settings as a user preset
};

struct ParsedArguments
{
    std::optional<Options> options;
    juce::String error;   // set when the arguments cannot be used
    bool helpRequested = false;
    bool presetListRequested = false;
};

ParsedArguments parseArguments (const juce::StringArray& args);

juce::String usage();

// The host programs by bank, one per line with its number.
juce::String presetList();

// A program by its number (0 to 43) or its name, ignoring case.
std::optional<int> findProgram (const juce::String& nameOrNumber);

// Called with the fraction done, from the rendering thread.
using ProgressCallback = std::function<void (double)>;

// Called with a one-line note about a render that goes ahead anyway (an input
// shorter than its header declares, an endless tail).
using WarningCallback = std::function<void (const juce::String&)>;

// Runs the plug-in's processor over the input and its tail and writes OUT,
// reading, resampling, processing and writing in blocks. Returns an empty
// string on success, otherwise a one-line reason. A regular OUT is only ever
// replaced by a complete file; a FIFO or a device is written into; OUT is
// never IN, the state or the preset file under another name. A preset asked
// for with --save-preset is stored only once the render has succeeded.
juce::String render (const Options& options, const ProgressCallback& progress = {}, const WarningCallback& warn = {});

// The whole command: parse, render, report. Returns the process exit code.
// Help and the preset list go to out; every other word, the closing "wrote
// OUT" included, goes to err, so OUT may be standard output.
int runCommandLine (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress);

} // namespace nimb::render

#pragma once

// What the install and the package must hold, and the checks both trees get:
// the files by path, and each plug-in loaded from where it was installed.

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>

namespace nimb::test
{
struct CommandResult
{
    int exitCode = -1;
    juce::String output;
};

// Runs a program and collects its output (stdout and stderr together).
CommandResult run (const juce::StringArray& arguments, int timeoutMs = 300000);

bool isInstalled (const juce::String& program);

// Every file under `root`, hidden ones included, by path relative to it.
std::set<juce::String> filesUnder (const juce::File& root);

// The pictures a documentation page shows (Markdown image links), each as a
// path relative to the folder that holds the page.
juce::StringArray picturesShownBy (const juce::File& page);

// The files an install puts down: the plug-ins in their three folders and the
// rest under `prefix`, all relative to one root. The documentation holds the
// README and the manual with every picture they show, read from the source tree.
std::set<juce::String> expectedFiles (const juce::String& vst3Folder, const juce::String& lv2Folder,
                                      const juce::String& clapFolder, const juce::String& prefix);

// Loads the VST3 and LV2 plug-ins through JUCE's hosting, and the CLAP through
// its C API, from the installed folders; records a failure for each that does
// not load as Nimb Reverb with its parameters, or does not process audio.
void expectPluginsLoadFrom (const juce::File& vst3Folder, const juce::File& lv2Folder, const juce::File& clapFolder);

// The installed LV2 description against the LV2 schemas (when sord_validate is there).
void expectLv2DescriptionValidates (const juce::File& bundle);
} // namespace nimb::test

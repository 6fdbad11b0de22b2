// Writes the factory presets' sheet for the documentation: every host program
// by bank, with the settings that shape each sound, read from the factory table
// the plug-in itself applies.
//
//   preset-sheet OUTPUT-FILE        (Markdown)

#include "FactoryPresets.h"
#include "Parameters.h"
#include "render/RenderFiles.h"
#include "render/ToolArguments.h"
#include "version/ToolVersion.h"

#include <iostream>

namespace
{
// Fixed decimals give aligned figures in the table, e.g. 2.5 with 2 decimals reads "2.50".
juce::String number (float value, int decimals) { return juce::String (value, decimals); }

// The cells must stay in the order of the table header written in `sheet`. `space` and `era` index
// the name arrays directly, so they must lie within them.
juce::String row (int program, const nimb::presets::FactoryPreset& preset)
{
    const juce::StringArray cells {
        juce::String (program),
        preset.name,
        nimb::param::spaceNames[preset.space],
        number (preset.decay, 2) + " s",
        number (preset.size, 0) + " %",
        number (preset.predelay, 0) + " ms",
        number (preset.lowCut, 0) + " / " + number (preset.highCut, 0) + " Hz",
        nimb::param::eraNames[preset.era],
        number (preset.width, 0) + " %",
        number (preset.mix, 0) + " %",
    };
    return "| " + cells.joinIntoString (" | ") + " |\n";
}

// The count written is one more than the factory table, because program 0, "Default", is a host
// program outside it.
juce::String sheet()
{
    juce::String text;
    text << "# Nimb Reverb factory presets\n\n"
         << "The plug-in's " << nimb::presets::numFactoryPresets + 1 << " host programs: program 0, \"Default\", "
         << "changes nothing; programs 1 to " << nimb::presets::numFactoryPresets << " are the factory presets below, "
         << "in the banks of the preset menu. A host lists them as programs (VST3), presets (LV2) or through the "
         << "editor's preset box (every format). Loading one switches FREEZE and tempo sync off and leaves OUTPUT "
         << "and BYPASS as they are.\n";

    // A new heading and table header are written whenever a preset's bank differs from the
    // previous one. A bank's presets must therefore sit together in the factory table, or its
    // heading appears twice.
    const char* bank = nullptr;
    for (int i = 0; i < nimb::presets::numFactoryPresets; ++i)
    {
        const auto& preset = nimb::presets::factory[(size_t) i];
        if (bank == nullptr || juce::String (bank) != preset.bank)
        {
            bank = preset.bank;
            text << "\n## " << bank << "\n\n"
                 << "| Program | Name | Space | Decay | Size | Predelay | Send filters | Era | Width | Mix |\n"
                 << "|---:|---|---|---:|---:|---:|---:|---|---:|---:|\n";
        }
        // Factory entry `i` is host program `i + 1`, matching the numbering stated in the
        // introduction.
        text << row (i + 1, preset);
    }
    return text;
}
} // namespace

int main (int argc, char** argv)
{
    if (nimb::tools::answeredVersion (argc, argv, "preset-sheet"))
        return 0;

    constexpr const char* usage = "usage: preset-sheet OUTPUT-FILE\n"
                                  "  Writes the factory presets as a Markdown sheet to OUTPUT-FILE.";
    // When `exitCode` is set, the argument parsing has already settled the outcome, and the tool
    // stops with that code.
    const auto arguments = nimb::render::plainArguments (argc, argv, "preset-sheet", usage);
    if (arguments.exitCode.has_value())
        return *arguments.exitCode;
    // Exactly one positional value is accepted; anything else prints the usage and exits with 2.
    if (arguments.values.size() != 1)
    {
        std::cerr << usage << "\n";
        return 2;
    }

    // A relative path is taken from the current working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.values[0]);
    const auto text = sheet();
    const auto write = [&text] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); };
    // The parent directory is created first. `writeOutputFile` returns a non-empty message on
    // failure, so either step failing gives exit code 1.
    if (! file.getParentDirectory().createDirectory() || nimb::render::writeOutputFile (file, write).isNotEmpty())
    {
        std::cerr << "preset-sheet: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}

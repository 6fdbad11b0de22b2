// nimb-report: measures every space of the engine at 44.1, 48 and 96 kHz (the
// steps of switches, recalls and single settings up to 192 kHz) and writes an
// acoustic report - a Markdown summary and PNG plots.
//
//   nimb-report [output-directory] [--threads N] [--node-grid [--only TEXT] | --tail-quality]
//   (default: out/report, 2 threads)

#include "MarkdownSummary.h"
#include "NodeGrid.h"
#include "ReportPlots.h"
#include "ReportResults.h"
#include "TailQualityMarkdown.h"
#include "render/RenderFiles.h"
#include "version/ToolVersion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>

namespace
{
// Defaults are out/report and two threads; `only` stays empty unless --only is given.
struct Options
{
    juce::String directory = "out/report";
    int threads = 2;
    bool nodeGrid = false;
    bool tailQuality = false;
    std::string only;
    bool help = false;
};

Options parse (int argc, char* argv[])
{
    Options options;
    bool directoryGiven = false;
    // Flags may come in any order. --only and --threads take the next argument only when one
    // follows, otherwise they fall through to the error. The first bare word is the directory; a
    // second one, or any unknown dash argument, throws.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--node-grid")
            options.nodeGrid = true;
        else if (arg == "--tail-quality")
            options.tailQuality = true;
        else if (arg == "--only" && i + 1 < argc)
            options.only = argv[++i];
        else if (arg == "--threads" && i + 1 < argc)
            options.threads = std::stoi (argv[++i]);
        else if (! arg.empty() && arg[0] != '-' && ! directoryGiven)
        {
            options.directory = juce::String::fromUTF8 (argv[i]);
            directoryGiven = true;
        }
        else
            throw std::invalid_argument ("unexpected argument: " + arg);
    }
    // Zero or negative counts are rejected here, before any work starts.
    if (options.threads < 1)
        throw std::invalid_argument ("--threads needs a positive number");
    return options;
}

bool writeText (const juce::File& file, const std::string& text)
{
    // Success is taken as an empty result from writeOutputFile.
    return nimb::render::writeOutputFile (file, [&text] (juce::OutputStream& out) { return out.write (text.data(), text.size()); }).isEmpty();
}
} // namespace

int main (int argc, char* argv[])
{
    // The version query is answered before parsing, so nothing else on the command line is
    // checked.
    if (nimb::tools::answeredVersion (argc, argv, "nimb-report"))
        return 0;

    Options options;
    try
    {
        options = parse (argc, argv);
    }
    catch (const std::exception& e)
    {
        std::cerr << "nimb-report: " << e.what() << " (try --help)\n";
        // Bad usage exits with 2, failures while measuring or writing with 1.
        return 2;
    }
    // --help wins over every other flag and exits before JUCE is initialised or any directory is
    // created.
    if (options.help)
    {
        std::cout << "usage: nimb-report [output-directory] [--threads N] [--node-grid [--only TEXT] | --tail-quality]\n"
                     "Measures every space at 44.1, 48 and 96 kHz (steps on changes up to 192 kHz)\n"
                     "and writes README.md and PNG plots into the directory (default out/report).\n"
                     "--node-grid instead measures the decay at the solver nodes over the whole grid\n"
                     "(44.1 to 192 kHz, contours, DECAY, SIZE, DIFFUSION, MOD DEPTH) into nodes.md;\n"
                     "--only keeps the rows whose description contains TEXT (\"Room, 48000 Hz, SIZE\").\n"
                     "--tail-quality instead measures only the tails beside the peer (echo density, spectral\n"
                     "peaks, low-frequency correlation) and the build-up per space into tail-quality.md.\n";
        return 0;
    }

    // Kept alive for the rest of main, while the measurements run and plots are drawn and written.
    const juce::ScopedJuceInitialiser_GUI juce;
    // The directory is resolved against the current working directory.
    const auto directory = juce::File::getCurrentWorkingDirectory().getChildFile (options.directory);
    if (const auto created = directory.createDirectory(); created.failed())
    {
        std::cerr << "nimb-report: cannot create " << directory.getFullPathName() << ": " << created.getErrorMessage() << "\n";
        return 1;
    }

    try
    {
        using namespace nimb::report;
        // --node-grid takes precedence over --tail-quality when both are given; each of these
        // modes writes only its own file and returns.
        if (options.nodeGrid)
        {
            const auto started = std::chrono::steady_clock::now();
            // Progress lines go to stderr, so stdout carries only the path of the written file.
            const auto rows = measureNodeGrid (
                options.threads, [] (const std::string& done) { std::cerr << "  " << done << "\n"; }, options.only);
            // The elapsed wall time of the grid measurement is passed into its Markdown.
            const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
            const auto file = directory.getChildFile ("nodes.md");
            if (! writeText (file, nodeGridMarkdown (rows, wall)))
                throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
            std::cout << file.getFullPathName() << "\n";
            return 0;
        }
        if (options.tailQuality)
        {
            const auto tail = measureTailQuality ([] (const std::string& done) { std::cerr << "  " << done << "\n"; });
            const auto file = directory.getChildFile ("tail-quality.md");
            if (! writeText (file, tailQualityMarkdown (tail)))
                throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
            std::cout << file.getFullPathName() << "\n";
            return 0;
        }
        // Without either mode flag, every space is measured, the plots are written first, and the
        // summary is built from the results and the plots' outcome.
        const auto results = measureEverything (options.threads, [] (const std::string& done) { std::cerr << "  " << done << "\n"; });
        const auto plots = writePlots (results, directory);
        const auto readme = directory.getChildFile ("README.md");
        if (! writeText (readme, markdownSummary (results, plots, options.threads)))
            throw std::runtime_error ("cannot write " + readme.getFullPathName().toStdString());
        std::cout << readme.getFullPathName() << "\n";
    }
    catch (const std::exception& e)
    {
        // Any exception from measuring or writing ends the run with exit code 1 after naming the
        // cause.
        std::cerr << "nimb-report: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

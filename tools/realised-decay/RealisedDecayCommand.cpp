/*
 * Runs the command line. Arguments are parsed into a Request, and each --set is checked against a
 * throwaway processor's parameter tree and written into a Setting. The -o file is claimed before
 * any work, and the chosen mode writes into a string stream, which then goes to standard output or
 * the file. Exit codes are 0 for a result or --help, 2 for a bad command line or --set, and 1 for
 * a failed report or output file.
 */
#include "realised-decay/RealisedDecayCommand.h"

#include "realised-decay/FileReport.h"
#include "realised-decay/NoiseBurstGrid.h"
#include "realised-decay/SurveyCases.h"

#include "Parameters.h"
#include "PluginProcessor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace nimb::realised
{
namespace
{
enum class Mode
{
    file,
    quick,
    grid,
    demo,
    survey
};

struct Request
{
    Mode mode = Mode::file;
    std::string input, output, only, ring;
    std::vector<std::string> settings;
    bool csv = false, fits = false;
};

struct Parsed
{
    // Empty both for an error and for --help; the error text or the help flag tells which.
    std::optional<Request> request;
    std::string error;
    bool help = false;
};

Parsed parse (const std::vector<std::string>& args)
{
    Parsed parsed;
    Request request;
    std::optional<Mode> survey;
    // Returns a copy of parsed with only the error set, so the request stays empty.
    const auto refuse = [&parsed] (std::string why) {
        parsed.error = std::move (why);
        return parsed;
    };

    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Checked before the option is read, so a trailing option without a value is refused
        // instead of reading past the end.
        const auto takesValue = arg == "--set" || arg == "-o" || arg == "--only" || arg == "--ring";
        if (takesValue && i + 1 >= args.size())
            return refuse (arg + " needs a value");

        // --help wins over anything after it; earlier faults have already been refused.
        if (arg == "--help" || arg == "-h")
        {
            parsed.help = true;
            return parsed;
        }
        // --set may repeat, while a repeated --only or --ring keeps the last value.
        if (arg == "--set")
            request.settings.push_back (args[++i]);
        else if (arg == "-o")
        {
            if (! request.output.empty())
                return refuse ("-o given twice");
            request.output = args[++i];
        }
        else if (arg == "--only")
            request.only = args[++i];
        else if (arg == "--fits")
            request.fits = true;
        else if (arg == "--ring")
            request.ring = args[++i];
        else if (arg == "--csv")
            request.csv = true;
        else if (arg == "--quick" || arg == "--grid" || arg == "--demo" || arg == "--survey")
        {
            const auto mode = arg == "--quick" ? Mode::quick : arg == "--grid" ? Mode::grid : arg == "--demo" ? Mode::demo : Mode::survey;
            // Repeating the same survey flag is accepted; mixing two different ones is refused.
            if (survey && *survey != mode)
                return refuse ("--quick, --grid, --demo and --survey each run alone");
            survey = mode;
        }
        else if (! arg.empty() && arg[0] == '-' && arg != "-")
            return refuse ("unknown option " + arg);
        else if (! request.input.empty())
            return refuse ("one input file only (" + request.input + " and " + arg + ")");
        else
            request.input = arg;
    }

    // Also refused when no survey flag was given at all.
    if ((! request.only.empty() || request.fits || ! request.ring.empty()) && survey != Mode::survey)
        return refuse ("--only, --fits and --ring go with --survey");
    if (survey)
    {
        if (! request.input.empty() || ! request.settings.empty() || request.csv)
            return refuse ("--quick, --grid, --demo and --survey take no input file, --set or --csv");
        request.mode = *survey;
    }
    else if (request.input.empty())
        return refuse ("no input file");

    parsed.request = request;
    return parsed;
}

// Turns ID=VALUE into a setting: choices also by name, switches on/off, numbers in range.
std::string applySetting (Setting& setting, const std::string& text, juce::AudioProcessorValueTreeState& tree)
{
    // Returns empty text on success, or the reason the setting was refused.
    const auto equals = text.find ('=');
    // Refuses both a missing '=' and an empty ID.
    if (equals == std::string::npos || equals == 0)
        return "--set takes ID=VALUE, not " + text;
    const auto id = text.substr (0, equals);
    const juce::String value (text.substr (equals + 1));
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return "unknown parameter ID " + id;

    std::optional<float> plain;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        if (const auto named = choice->choices.indexOf (value, true); named >= 0)
            plain = (float) named;
    if (! plain && dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        const auto lower = value.toLowerCase();
        if (lower == "on" || lower == "true")
            plain = 1.0f;
        else if (lower == "off" || lower == "false")
            plain = 0.0f;
    }
    if (! plain)
    {
        const auto trimmed = value.trim();
        // Refuses anything but digits, sign, point and exponent, e.g. "fast", before converting.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
            return "value " + value.toStdString() + " for " + id + " is not a number";
        const auto number = trimmed.getFloatValue();
        const auto& range = parameter->getNormalisableRange();
        // The range is checked in the parameter's own units.
        if (! std::isfinite (number) || number < range.start || number > range.end)
            return "value " + value.toStdString() + " for " + id + " is outside its range " + juce::String (range.start).toStdString() + " to "
                 + juce::String (range.end).toStdString();
        plain = number;
    }

    // SPACE, DECAY and the band ratios go into the setting's own fields; any other ID is appended
    // to extra. A repeated extra ID therefore appears twice, and the later one wins when
    // ProcessorRig applies them in order.
    if (id == nimb::param::space.toStdString())
        setting.space = (int) *plain;
    else if (id == nimb::param::decay.toStdString())
        setting.decaySeconds = *plain;
    else
    {
        bool band = false;
        for (int b = 0; b < numBands; ++b)
            if (id == nimb::param::decayBandId (b).toStdString())
            {
                setting.contour[(size_t) b] = *plain;
                setting.contourName = "shaped";
                band = true;
            }
        if (! band)
            setting.extra.push_back ({ id, *plain });
    }
    return {};
}

// Where -o writes: a new file in a folder that exists; an existing file is never replaced.
struct OutputFile
{
    std::FILE* handle = nullptr;
    // Closes the file whichever way runCommandLine returns.
    ~OutputFile()
    {
        if (handle != nullptr)
            std::fclose (handle);
    }
};

std::string openOutput (const std::string& path, OutputFile& file)
{
    const auto slash = path.find_last_of ('/');
    // For "out/r.md" the folder is "out". A leading slash is kept, so "/r.md" checks "/" and not
    // an empty path.
    const auto folder = slash == std::string::npos ? std::string (".") : path.substr (0, std::max<size_t> (slash, 1));
    struct stat info {};
    if (::stat (folder.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return "no folder " + folder + " to write " + path + " into";
    if (slash != std::string::npos && slash + 1 == path.size())
        return path + " names a folder, not a file";

    // "x": the file is made here or not at all, never one already there replaced.
    file.handle = std::fopen (path.c_str(), "wx");
    if (file.handle == nullptr)
        return errno == EEXIST ? path + " exists; it is never replaced, name a new file" : "cannot write " + path + ": " + std::strerror (errno);
    return {};
}

std::string runSurvey (const std::string& only, bool withFits, const std::string& ringFolder, std::ostream& err)
{
    std::vector<CaseFigures> all;
    std::ostringstream table, summary;
    table << caseTableHeader();
    std::vector<std::pair<std::string, KindSummary>> kinds;
    KindSummary tuned, heldOut;
    for (const auto& c : surveyCases())
    {
        // An empty --only matches every case, since find on an empty string returns 0.
        if (c.label.find (only) == std::string::npos)
            continue;
        std::string ringError;
        const auto figures = runSurveyCase (c, ringFolder, &ringError);
        if (! ringError.empty())
            err << "nimb-realised-decay: " << ringError << "\n";
        all.push_back (figures);
        table << caseRow (figures);
        // Kinds keep the order in which they first appear.
        auto kind = std::find_if (kinds.begin(), kinds.end(), [&] (const auto& k) { return k.first == c.kind; });
        if (kind == kinds.end())
            kind = kinds.insert (kinds.end(), { c.kind, {} });
        kind->second.add (figures);
        (c.heldOut ? heldOut : tuned).add (figures);
    }
    summary << summaryTableHeader();
    for (const auto& [name, s] : kinds)
        summary << summaryRow (name, s);
    summary << summaryRow ("**all, tuned on**", tuned) << summaryRow ("**all, held out**", heldOut);
    return "## Against the impulse responses, per kind of program\n\n" + summary.str() + "\n## Per case (final figure against the node decay)\n\n"
         + table.str() + (withFits ? "\n## Every decay fitted\n\n```\n" + fitsCsv (all) + "```\n" : std::string());
}
} // namespace

std::string usage()
{
    return "usage: nimb-realised-decay IN [--set ID=VALUE]... [-o OUT] [--csv]\n"
           "       nimb-realised-decay --quick | --grid | --demo | --survey [--only TEXT] [--fits] [--ring DIR] [-o OUT]\n"
           "\n"
           "Plays IN (WAV, AIFF or FLAC) and its tail through the plug-in and prints, per decay band, what\n"
           "the display's realised decay shows at the end and when it first showed it, beside the node decay\n"
           "of impulse responses rendered with the same settings. --set takes a parameter ID and a value in\n"
           "its own units (choices also by name, e.g. space=Plate, switches on/off). --csv prints\n"
           "band,node_hz,shown_s,first_shown_at_s,node_decay_s instead of the table.\n"
           "--quick and --grid compare the live and the offline measure after noise bursts (quick: 48 kHz,\n"
           "DECAY 2 s), --demo after the demo phrase, --survey every kind of program against impulse responses\n"
           "(--only: the cases whose description contains TEXT; --fits: every single decay fitted, as CSV;\n"
           "--ring: each case's tail and what entered the tank, as raw 32-bit floats, into the folder DIR).\n"
           "-o writes into a new file OUT instead of standard output; an existing file is never replaced.\n";
}

int runCommandLine (const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto parsed = parse (args);
    if (parsed.help)
    {
        out << usage();
        return 0;
    }
    if (! parsed.request)
    {
        err << "nimb-realised-decay: " << parsed.error << "\n" << usage();
        return 2;
    }
    const auto& request = *parsed.request;

    Setting setting;
    {
        // Built only to look up parameter IDs and ranges; it is destroyed before the run.
        NimbReverbAudioProcessor lookup;
        for (const auto& text : request.settings)
            if (const auto error = applySetting (setting, text, lookup.getParameterTree()); ! error.empty())
            {
                err << "nimb-realised-decay: " << error << "\n";
                return 2;
            }
    }

    // The output file is claimed before the work, so a long run never ends in a refusal.
    OutputFile file;
    if (! request.output.empty())
        if (const auto error = openOutput (request.output, file); ! error.empty())
        {
            err << "nimb-realised-decay: " << error << "\n";
            return 1;
        }

    std::ostringstream result;
    switch (request.mode)
    {
        case Mode::quick:
        case Mode::grid: writeNoiseBurstGrid (result, err, request.mode == Mode::quick); break;
        case Mode::demo: writeDemoComparisons (result); break;
        case Mode::survey: result << runSurvey (request.only, request.fits, request.ring, err); break;
        case Mode::file:
        {
            std::string error;
            const auto report = reportOnFile (request.input, setting, error);
            if (! report)
            {
                err << "nimb-realised-decay: " << error << "\n";
                // A failed report removes the file just created, so no empty output is left
                // behind.
                if (file.handle != nullptr)
                    std::remove (request.output.c_str());
                return 1;
            }
            result << (request.csv ? csvOf (*report) : markdownOf (*report));
            break;
        }
    }

    if (file.handle == nullptr)
    {
        out << result.str();
        return 0;
    }
    const auto text = result.str();
    if (std::fwrite (text.data(), 1, text.size(), file.handle) != text.size() || std::fflush (file.handle) != 0)
    {
        err << "nimb-realised-decay: cannot write " << request.output << "\n";
        return 1;
    }
    // Written to the error stream, so standard output never mixes with the result.
    err << "wrote " << request.output << "\n";
    return 0;
}
} // namespace nimb::realised

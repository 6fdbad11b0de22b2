/*
 * Turns the nimb-decay argument list into DecayCommandOptions and supplies the usage text.
 * parseDecayCommandLine reads the arguments in order. Each option takes the next argument as its
 * value and may be given only once. Any other argument starting with '-' is rejected, and the rest
 * are input paths. Every error throws std::invalid_argument through reject, so a caller needs one
 * catch for all of them.
 */
#include "DecayCommandLine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace nimb::analysis
{
namespace
{

// parseChannel accepts at most four digits, so std::stoi cannot overflow before this bound is
// checked.
constexpr int kMaxChannel = 1023;

[[noreturn]] void reject (const std::string& message)
{
    throw std::invalid_argument (message);
}

double parseSeconds (const std::string& text)
{
    // A classic-locale stream reads "1.5" the same whatever locale the host set.
    std::istringstream in (text);
    in.imbue (std::locale::classic());
    double value = 0.0;
    in >> value;
    // The empty test catches items such as the middle of "1,,2". The eof test rejects trailing
    // text such as "1.5s". The last test rejects zero and negatives.
    if (text.empty() || in.fail() || ! in.eof() || ! std::isfinite (value) || value <= 0.0)
        reject ("--requested: '" + text + "' is not a positive time in seconds");
    return value;
}

BandTimes parseRequested (const std::string& list)
{
    // Value-initialised, but every element is overwritten, because fewer than six items are
    // rejected below.
    BandTimes times {};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true)
    {
        const auto comma = list.find (',', start);
        const auto item = list.substr (start, comma == std::string::npos ? std::string::npos : comma - start);
        // Checked before storing, so a seventh item is rejected instead of writing past the array.
        // A trailing comma in "1,2,3,4,5,6," produces an empty seventh item and fails here.
        if (count == times.size())
            reject ("--requested needs exactly " + std::to_string (kNumDecayBands) + " comma-separated times");
        times[count++] = parseSeconds (item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }

    // A short list such as "1,2" ends the loop with count 2.
    if (count != times.size())
        reject ("--requested needs exactly " + std::to_string (kNumDecayBands) + " comma-separated times");
    return times;
}

int parseChannel (const std::string& text)
{
    // Signs are not digits, so "-1" and "+1" are rejected; "0012" is accepted as 12.
    const bool digitsOnly = ! text.empty() && text.size() <= 4
                         && std::all_of (text.begin(), text.end(), [] (unsigned char c) { return std::isdigit (c) != 0; });
    const int channel = digitsOnly ? std::stoi (text) : -1;
    if (channel < 0 || channel > kMaxChannel)
        reject ("--channel: '" + text + "' is not a channel number from 0 to " + std::to_string (kMaxChannel));
    return channel;
}

} // namespace

DecayCommandOptions parseDecayCommandLine (const std::vector<std::string>& arguments)
{
    DecayCommandOptions options;
    // options.channel already holds a default, so a separate flag records whether --channel was
    // seen.
    bool channelGiven = false;

    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
            // Returning here skips the input-path check, so "--help" alone succeeds.
            return options;
        }

        // Advances i so the loop does not treat the value as an argument. A value beginning with
        // '-' is still taken as the value.
        const auto value = [&]() -> const std::string& {
            if (i + 1 == arguments.size())
                reject (argument + " needs a value");
            return arguments[++i];
        };
        const auto once = [&] (bool alreadyGiven) {
            if (alreadyGiven)
                reject (argument + " is given more than once");
        };

        if (argument == "--requested")
        {
            once (options.requestedSeconds.has_value());
            options.requestedSeconds = parseRequested (value());
        }
        else if (argument == "--svg")
        {
            once (options.svgPath.has_value());
            options.svgPath = value();
            if (options.svgPath->empty())
                reject ("--svg needs a file name");
        }
        else if (argument == "--channel")
        {
            once (channelGiven);
            options.channel = parseChannel (value());
            channelGiven = true;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            reject ("unknown option " + argument);
        }
        else
        {
            if (argument.empty())
                reject ("the input file name is empty");
            options.inputPaths.push_back (argument);
        }
    }

    if (options.inputPaths.empty())
        reject ("no impulse response file given");
    return options;
}

std::string decayCommandUsage()
{
    return "usage: nimb-decay IR.wav [MORE.wav ...] [--requested T0,T1,T2,T3,T4,T5] [--svg OUT.svg] [--channel N]\n"
           "\n"
           "Measures the reverberation time of an impulse response in six decay bands\n"
           "(below 150 Hz, 150-400 Hz, 400 Hz-1.2 kHz, 1.2-3.5 kHz, 3.5-8 kHz, above 8 kHz)\n"
           "and at the six solver nodes (63, 245, 693, 2049, 5292 Hz and 18.96 kHz, in a\n"
           "third of an octave, a twelfth at the top), and prints both tables. Several\n"
           "responses of one setting (taken in different modulation states) are summed\n"
           "at the nodes before the backward integration; the bands use the first.\n"
           "\n"
           "  --requested  the times asked for, in seconds, one per band; adds the error in %\n"
           "  --svg        also writes the energy decay curves and the echo density as SVG\n"
           "  --channel    which channel of the file to analyse, counting from 0 (default 0)\n";
}

} // namespace nimb::analysis

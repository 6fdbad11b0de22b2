/*
 * Turns the nimb-render command line into a render. parseArguments builds Options, and setUpSound
 * layers a session state, a factory program, a user preset file and single parameters onto a fresh
 * processor in that order. render then streams the input through the processor block by block into
 * a WAV written through OutputFile. Every check that can refuse the job runs before the output is
 * opened: a colliding or refused OUT, an unsupported input rate, a bad setting, and a preset name
 * or folder that cannot be used. The settings are stored as a user preset only after the output
 * has been committed. runCommandLine maps the outcome to an exit status and writes every message,
 * the progress bar included, to standard error.
 */
#include "render/RenderJob.h"

#include "FactoryPresets.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "presets/PresetAdapter.h"
#include "presets/PresetLimits.h"
#include "presets/PresetReader.h"
#include "presets/PresetName.h"
#include "presets/RegularFileReader.h"
#include "render/RenderAudio.h"
#include "render/RenderFiles.h"
#include "SessionState.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace nimb::render
{
namespace
{
// Bounds both --rate and the input file's own rate, which render checks against the same pair.
constexpr double minimumRate = 8000.0;
constexpr double maximumRate = 768000.0;
// Upper limit for --block, which is also the sample count of the buffer render allocates.
constexpr int maximumBlock = 65536;
// Bounds --tail and replaces an infinite tail length in render.
constexpr double maximumTailSeconds = 600.0;

// The whole trimmed text must be one finite number strtod accepts. "12abc" fails because end stops
// at 'a', and "inf" and "nan" parse but fail isfinite. Empty or blank text gives nullopt.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    if (end == start || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

// Handles the flag at args[index]. A flag that takes a value advances index past that value, so
// the caller's loop does not see the value as a positional argument. Returns empty on success,
// else the message.
juce::String parseOption (const juce::StringArray& args, int& index, Options& options)
{
    const auto& flag = args[index];
    // Takes the next argument whatever it looks like, so "--tail --float" reads "--float" as the
    // tail and fails as not a number.
    const auto needValue = [&]() -> std::optional<juce::String> {
        if (index + 1 >= args.size())
            return std::nullopt;
        return args[++index];
    };

    if (flag == "--float")
    {
        options.floatOutput = true;
        return {};
    }

    // Any other "--" word is refused here, before a value is consumed.
    if (flag != "--set" && flag != "--tail" && flag != "--block" && flag != "--rate" && flag != "--preset" && flag != "--state"
        && flag != "--preset-file" && flag != "--save-preset")
        return "unknown option " + flag;

    const auto value = needValue();
    if (! value)
        return flag + " needs a value";

    if (flag == "--preset")
    {
        // Program 0 is a valid answer, but setUpSound applies only numbers above 0.
        options.program = findProgram (*value);
        if (! options.program)
            return "unknown preset \"" + *value + "\" (--list-presets shows them)";
        return {};
    }

    if (flag == "--preset-file")
    {
        // Relative paths are resolved against the working directory now, so the later identity and
        // collision checks work on absolute paths.
        options.presetFile = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        return {};
    }

    if (flag == "--save-preset")
    {
        options.savePresetAs = *value;
        return {};
    }

    if (flag == "--state")
    {
        options.state = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        return {};
    }

    if (flag == "--set")
    {
        // A result of 0 or below rejects both a missing '=' (-1) and an empty ID ("=3"). An empty
        // value ("mix=") gets through here and is judged by normalisedValueFor.
        const int equals = value->indexOfChar ('=');
        if (equals <= 0)
            return "--set expects ID=VALUE, got \"" + *value + "\"";
        // Kept in command-line order and applied in turn, so "--set mix=20 --set mix=40" ends at
        // 40.
        options.settings.push_back ({ value->substring (0, equals).trim(), value->substring (equals + 1).trim() });
        return {};
    }

    // Parsed once for the three numeric flags left: --tail, --block and --rate.
    const auto number = parseNumber (*value);

    if (flag == "--tail")
    {
        if (! number || *number < 0.0 || *number > maximumTailSeconds)
            return "--tail must be a number of seconds from 0 to " + juce::String (maximumTailSeconds);
        options.tailSeconds = *number;
        return {};
    }

    if (flag == "--block")
    {
        // The floor test refuses fractions: "512.5" fails, while "5e2" parses as 500 and passes.
        if (! number || *number < 1.0 || *number > maximumBlock || std::floor (*number) != *number)
            return "--block must be a whole number of samples from 1 to " + juce::String (maximumBlock);
        options.blockSize = static_cast<int> (*number);
        return {};
    }

    // Only --rate can reach this point.
    if (! number || *number < minimumRate || *number > maximumRate)
        return "--rate must be a sample rate from " + juce::String (minimumRate) + " to " + juce::String (maximumRate) + " Hz";

    options.sampleRate = *number;
    return {};
}

// Finds the parameter and turns the text into a normalised value, or explains why not.
juce::String normalisedValueFor (juce::AudioProcessorValueTreeState& tree, const ParameterSetting& setting, float& normalised)
{
    auto* parameter = tree.getParameter (setting.id);
    if (parameter == nullptr)
        return "unknown parameter ID \"" + setting.id + "\"";

    const auto& range = parameter->getNormalisableRange();

    // A choice is matched by name first, ignoring case. Text that names no choice falls through to
    // the numeric path, so "space=2" selects index 2 through the range.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        const int named = choice->choices.indexOf (setting.value, true);
        if (named >= 0)
        {
            normalised = range.convertTo0to1 (static_cast<float> (named));
            return {};
        }
    }

    // A bool also takes on, off, true or false in any case. Other text falls through, so "1" and
    // "0" work as numbers within the bool's 0 to 1 range.
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        const auto text = setting.value.toLowerCase();
        if (text == "on" || text == "true")
        {
            normalised = 1.0f;
            return {};
        }
        if (text == "off" || text == "false")
        {
            normalised = 0.0f;
            return {};
        }
    }

    const auto number = parseNumber (setting.value);
    if (! number)
        return "value \"" + setting.value + "\" for " + setting.id + " is not a number";

    // Compared in the parameter's own precision: its limits are floats, and
    // the decimal text of a limit (0.1) read as a double lies just outside it.
    const bool fitsAFloat = std::abs (*number) <= std::numeric_limits<float>::max();
    const auto value = fitsAFloat ? static_cast<float> (*number) : 0.0f;
    if (! fitsAFloat || value < range.start || value > range.end)
        return "value " + setting.value + " for " + setting.id + " is outside its range "
             + juce::String (range.start) + " to " + juce::String (range.end);

    // convertTo0to1 applies the range's own mapping, skew included, so a value given in the
    // parameter's units lands at the matching normalised position.
    normalised = range.convertTo0to1 (value);
    return {};
}

juce::String applySettings (NimbReverbAudioProcessor& processor, const std::vector<ParameterSetting>& settings)
{
    auto& tree = processor.getParameterTree();
    for (const auto& setting : settings)
    {
        float normalised = 0.0f;
        // Stops at the first bad setting. Earlier settings stay applied on this processor, which
        // render discards along with the error.
        if (auto error = normalisedValueFor (tree, setting, normalised); error.isNotEmpty())
            return error;
        // getParameter cannot return null here, because normalisedValueFor has just found the same
        // ID.
        tree.getParameter (setting.id)->setValueNotifyingHost (normalised);
    }
    return {};
}

// Why a file that is there could not be read as one: ": it is a FIFO, not a
// regular file". Empty when nothing is there.
juce::String notRegularBecause (const juce::File& file)
{
    const auto kind = kindOfFileAt (file);
    if (kind.isEmpty())
        return {};
    return ": it is " + kind + ", not a regular file";
}

juce::String loadState (NimbReverbAudioProcessor& processor, const juce::File& file)
{
    // Read without blocking on a FIFO or a device, and never more than a
    // session can hold: the size is checked before anything is read.
    std::string block;
    const auto path = file.getFullPathName();
    // The switch covers every status; only ok falls through to restoring the state.
    switch (kalder::presets::readRegularFile (path.toStdString(), static_cast<std::size_t> (session::largestBlock), block))
    {
        case kalder::presets::FileReadStatus::ok:
            break;
        case kalder::presets::FileReadStatus::notRegularFile:
            return "cannot read the session state " + path + notRegularBecause (file);
        case kalder::presets::FileReadStatus::tooLarge:
            return path + " is not a Nimb Reverb session state (it is larger than any session)";
        case kalder::presets::FileReadStatus::cannotRead:
            return "cannot read the session state " + path;
    }

    // setStateInformation returns nothing. A rise in the recorded preset's restore count is taken
    // as the sign that the block was accepted, so an unchanged count means the bytes were not a
    // session state.
    const int restoresBefore = processor.getRecordedPreset().getRestoreCount();
    processor.setStateInformation (block.data(), static_cast<int> (block.size()));
    if (processor.getRecordedPreset().getRestoreCount() == restoresBefore)
        return path + " is not a Nimb Reverb session state";

    return {};
}

juce::String loadUserPreset (NimbReverbAudioProcessor& processor, const juce::File& file)
{
    const auto adapter = processor.makeUserPresetAdapter();
    std::string text;
    const auto status = kalder::presets::readRegularFile (file.getFullPathName().toStdString(),
                                                          kalder::presets::kMaxFileBytes, text);
    // notRegularFile covers both a missing path and one that holds something else. kindOfFileAt
    // tells them apart, so a FIFO has its kind named, while a missing file falls through to "The
    // preset file is missing."
    if (status == kalder::presets::FileReadStatus::notRegularFile && kindOfFileAt (file).isNotEmpty())
        return "cannot read the preset file " + file.getFullPathName() + notRegularBecause (file);
    if (status != kalder::presets::FileReadStatus::ok)
        return file.getFullPathName() + ": "
             + (status == kalder::presets::FileReadStatus::tooLarge ? "That file is too large to be a preset."
                : status == kalder::presets::FileReadStatus::notRegularFile ? "The preset file is missing."
                                                                           : "Could not read the preset.");

    kalder::presets::Preset preset;
    // readPreset checks the text against the adapter's product code. applyPreset runs only if
    // parsing succeeded, and a failure from either step is reported with the path.
    auto result = kalder::presets::readPreset (text.data(), text.size(), adapter.productCode, preset);
    if (result.ok())
        result = kalder::presets::applyPreset (adapter, preset);
    if (! result.ok())
        return file.getFullPathName() + ": " + juce::String::fromUTF8 (result.message.c_str());
    return {};
}

// The state first, then the program over it, then a user preset, then single
// parameters over all of them.
juce::String setUpSound (NimbReverbAudioProcessor& processor, const Options& options)
{
    // Each stage returns at its first error, leaving the processor partly set up; render then
    // returns that error without using the processor.
    if (options.state)
        if (auto error = loadState (processor, *options.state); error.isNotEmpty())
            return error;

    // Applied directly: a program the restored state recorded must still apply.
    if (options.program && *options.program > 0)
        processor.applyPreset (*options.program - 1);

    if (options.presetFile)
        if (auto error = loadUserPreset (processor, *options.presetFile); error.isNotEmpty())
            return error;

    return applySettings (processor, options.settings);
}

juce::String presetError (const juce::String& name, const kalder::presets::PresetResult& result)
{
    return "cannot save the preset \"" + name + "\": " + juce::String::fromUTF8 (result.message.c_str());
}

// Why the store could not create a preset file in any of its folders, checked
// before rendering: each folder, or the nearest part of its path that exists,
// must be a folder that can be written. Empty when one of them can.
juce::String presetFolderProblem (const std::vector<std::string>& folders)
{
    // The message used when no folders are given. Otherwise each failing folder overwrites it, so
    // the reason reported is the last folder's.
    juce::String problem = "there is no place to keep presets";
    for (const auto& folderText : folders)
    {
        auto nearest = juce::File (juce::String::fromUTF8 (folderText.c_str()));
        struct stat info {};
        // Walks up until lstat finds something or the root is reached. For /home/u/presets/user
        // with only /home/u present, nearest ends at /home/u. A link to nothing stops the walk and
        // is reported as "cannot be reached", because kindOfFileAt finds nothing once links are
        // followed.
        while (::lstat (nearest.getFullPathName().toRawUTF8(), &info) != 0 && nearest.getParentDirectory() != nearest)
            nearest = nearest.getParentDirectory();

        if (nearest.isDirectory())
        {
            // Creating a file in a folder needs both write and search permission on it; access
            // checks them for the real user and group IDs.
            if (::access (nearest.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0)
                return {};
            problem = nearest.getFullPathName() + " cannot be written";
            continue;
        }
        const auto kind = kindOfFileAt (nearest);
        problem = nearest.getFullPathName() + (kind.isEmpty() ? juce::String (" cannot be reached") : " is " + kind + ", not a folder");
    }
    return problem;
}

// The settings a render used, as the user preset --save-preset stores once the
// render has succeeded. A name that cannot be used or is taken, or a preset
// folder that cannot take it, is refused before any audio is rendered.
juce::String presetToSave (NimbReverbAudioProcessor& processor, const Options& options, std::optional<kalder::presets::Preset>& preset)
{
    if (! options.savePresetAs)
        return {};

    const auto name = options.savePresetAs->toStdString();
    std::string normalized;
    if (const auto check = kalder::presets::validateName (name, normalized); ! check.ok())
        return presetError (*options.savePresetAs, check);

    const auto adapter = processor.makeUserPresetAdapter();
    const auto store = adapter.makeStore();
    kalder::presets::Entry existing;
    // The lookup uses the normalized form, and the refusal quotes the stored entry's name, which
    // may differ from the text the user typed.
    if (store.existingFor (normalized, existing))
        return presetError (*options.savePresetAs,
                            kalder::presets::PresetResult::failure (kalder::presets::kAlreadyExists,
                                                                    "A preset called \"" + existing.name + "\" already exists."));

    if (const auto problem = presetFolderProblem (store.directories); problem.isNotEmpty())
        return "cannot save the preset \"" + *options.savePresetAs + "\": " + problem;

    // Captured now, after setUpSound, so the preset holds exactly the settings this render uses.
    // It is written only after the output is committed.
    preset = kalder::presets::capturePreset (adapter, name);
    return {};
}

// Refuses an OUT that is IN, the state or the preset file under another name:
// a link, a linked folder or a hard link (the same device and inode), or a
// mirror of its folder that shows it under another identity (the same bytes,
// and a mark set on OUT's times shows on it).
juce::String outputCollision (const Options& options)
{
    // An OUT that does not exist yet cannot be any input, so nothing is checked.
    const auto output = identityOf (options.output);
    if (! output)
        return {};

    const struct
    {
        std::optional<juce::File> file;
        const char* what;
    } inputs[] = { { options.input, "the input file" }, { options.state, "the session state" }, { options.presetFile, "the preset file" } };

    for (const auto& input : inputs)
    {
        if (! input.file)
            continue;
        const auto refusal = "the output must not be " + juce::String (input.what) + " (" + options.output.getFullPathName();
        // An input whose identity cannot be read gives nullopt, which never equals the engaged
        // output identity.
        if (identityOf (*input.file) == output)
            return refusal + " is " + input.file->getFullPathName() + ")";
        // The slower test of bytes and a time mark runs only when the identities differ. OUT goes
        // first because it is the path that will be replaced, as mayBeOneFileSeenTwice asks.
        if (mayBeOneFileSeenTwice (options.output, *input.file))
            return refusal + " is " + input.file->getFullPathName() + " seen through another path: a change to one shows on the other)";
    }
    return {};
}

} // namespace

juce::String usage()
{
    return "usage: nimb-render IN OUT [--state FILE] [--preset NAME|NUMBER] [--preset-file PATH] [--save-preset NAME] [--set ID=VALUE]... [--tail SECONDS] [--block N] [--rate HZ] [--float]\n"
           "       nimb-render --list-presets\n"
           "  Renders IN (WAV, AIFF or FLAC, mono or stereo) through Nimb Reverb into OUT (WAV).\n"
           "  --state FILE    starts from a saved session state block\n"
           "  --preset NAME   applies a factory preset, by name or program number\n"
           "  --preset-file PATH  applies a user preset file (.kdpreset) after the program\n"
           "  --save-preset NAME  stores the settings the render used as a user preset\n"
           "  --list-presets  lists the presets by bank with their program numbers\n"
           "  --set ID=VALUE  sets a parameter in its own units (choices also by name, e.g. space=Plate)\n"
           "  --tail SECONDS  audio rendered after the input ends (default: the reverb's tail length)\n"
           "  --block N       processing block size in samples (default 512)\n"
           "  --rate HZ       processing and output rate (default: the input's rate)\n"
           "  --float         writes 32-bit float instead of 24-bit PCM";
}

juce::String presetList()
{
    NimbReverbAudioProcessor processor;
    juce::String list;
    // Program 0 has no factory entry, so its name comes from the processor; program p maps to
    // factory[p - 1].
    list << juce::String (0).paddedLeft (' ', 2) << "  " << processor.getProgramName (0) << "\n";

    const char* bank = nullptr;
    for (int program = 1; program < processor.getNumPrograms(); ++program)
    {
        const auto& preset = presets::factory[static_cast<std::size_t> (program - 1)];
        // A bank heading is written whenever an entry's bank differs from the previous entry's, so
        // a bank that appeared earlier and comes back gets a second heading.
        if (bank == nullptr || juce::String (bank) != preset.bank)
            list << (bank = preset.bank) << "\n";
        list << juce::String (program).paddedLeft (' ', 2) << "  " << preset.name << "\n";
    }
    // Drops the final newline, since runCommandLine adds its own with std::endl.
    return list.trimEnd();
}

std::optional<int> findProgram (const juce::String& nameOrNumber)
{
    const auto text = nameOrNumber.trim();
    // Digits only are read as a program number of at most two digits and at most
    // numFactoryPresets. "07" gives 7 and "0" the default program, while "123" is refused. "-1" is
    // not all digits, so it goes to the name search and fails there.
    if (text.isNotEmpty() && text.containsOnly ("0123456789"))
    {
        const int number = text.getIntValue();
        if (text.length() <= 2 && number <= presets::numFactoryPresets)
            return number;
        return std::nullopt;
    }

    // Name search over every program, program 0 included, ignoring case.
    NimbReverbAudioProcessor processor;
    for (int program = 0; program < processor.getNumPrograms(); ++program)
        if (processor.getProgramName (program).equalsIgnoreCase (text))
            return program;
    return std::nullopt;
}

ParsedArguments parseArguments (const juce::StringArray& args)
{
    ParsedArguments parsed;
    Options options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // --help and --list-presets end parsing where they stand, so an error in an option after
        // them is never reported, while one before them is.
        if (arg == "--help" || arg == "-h")
        {
            parsed.helpRequested = true;
            return parsed;
        }

        if (arg == "--list-presets")
        {
            parsed.presetListRequested = true;
            return parsed;
        }

        // Only a "--" prefix marks an option. A lone "-", or "-x" other than "-h", counts as a
        // file name.
        if (arg.startsWith ("--"))
        {
            if (auto error = parseOption (args, i, options); error.isNotEmpty())
            {
                parsed.error = error;
                return parsed;
            }
            continue;
        }

        positional.add (arg);
    }

    if (positional.size() != 2)
    {
        parsed.error = "expected an input and an output file";
        return parsed;
    }

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);

    // Compares resolved path names only; links and hard links to the same file are caught by
    // outputCollision.
    if (options.input == options.output)
    {
        parsed.error = "the output must not be the input file";
        return parsed;
    }

    parsed.options = std::move (options);
    return parsed;
}

juce::String render (const Options& options, const ProgressCallback& progress, const WarningCallback& warn)
{
    const auto say = [&warn] (const juce::String& text) {
        if (warn)
            warn (text);
    };

    // Every refusal from here to output.open happens before OUT is opened for writing.
    if (auto error = outputCollision (options); error.isNotEmpty())
        return error;

    const auto target = classifyOutput (options.output);
    // OutputFile::open refuses these kinds, so its reason is returned without the input ever being
    // opened.
    if (target.kind == OutputTarget::Kind::folder || target.kind == OutputTarget::Kind::other)
        return OutputFile().open (target);

    juce::String error;
    auto input = InputAudio::open (options.input, error);
    if (input == nullptr)
        return error;

    // Written as a negated range test so that a NaN rate also fails.
    if (! (input->getSampleRate() >= minimumRate && input->getSampleRate() <= maximumRate))
        return "the input's sample rate " + juce::String (input->getSampleRate()) + " Hz is not supported";

    // A header that declares more frames than the file holds is rendered as far as the data goes,
    // with a warning.
    if (input->getLength() < input->getDeclaredLength())
        say ("the input " + options.input.getFullPathName() + " declares " + juce::String (input->getDeclaredLength())
             + " frames but holds only " + juce::String (input->getLength()) + "; rendering the "
             + juce::String (input->getLength()) + " it holds");

    NimbReverbAudioProcessor processor;
    if (auto setUpError = setUpSound (processor, options); setUpError.isNotEmpty())
        return setUpError;

    std::optional<kalder::presets::Preset> preset;
    if (auto presetCheck = presetToSave (processor, options, preset); presetCheck.isNotEmpty())
        return presetCheck;

    // Processing and output run at --rate when given, else at the input's rate; DrySignal is built
    // with the same rate.
    const double rate = options.sampleRate.value_or (input->getSampleRate());
    const int inputChannels = input->getNumChannels();
    constexpr int outputChannels = 2;

    juce::AudioProcessor::BusesLayout layout;
    // Only a one-channel input gets a mono bus; any other count asks for stereo, and
    // setBusesLayout has the final say.
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
        return "the processor refused a " + juce::String (inputChannels) + "-channel input";

    // An explicit --tail wins, 0 included. An infinite tail from the processor is capped at
    // maximumTailSeconds.
    double tail = options.tailSeconds.value_or (processor.getTailLengthSeconds());
    if (! std::isfinite (tail))
    {
        tail = maximumTailSeconds;
        say ("FREEZE holds the tail for ever; rendering " + juce::String (maximumTailSeconds) + " s of it (--tail sets the length)");
    }

    DrySignal dry (*input, rate);
    // Rounded up: 1.5 s at 44100 Hz gives 66150 samples, and 0.00001 s at 44100 Hz still gives 1.
    // The loop writes exactly total frames, the same count the writer is given here.
    const auto tailSamples = static_cast<juce::int64> (std::ceil (tail * rate));
    const auto total = dry.getLength() + tailSamples;

    OutputFile output;
    if (auto openError = output.open (target); openError.isNotEmpty())
        return openError;

    juce::String writerError;
    auto writer = WavOutput::create (output, rate, outputChannels, options.floatOutput, total, writerError);
    if (writer == nullptr)
        return "writing " + options.output.getFullPathName() + " failed: " + writerError;

    // The block size given here is the largest the loop passes; the last block may be shorter.
    processor.setRateAndBufferSizeDetails (rate, options.blockSize);
    processor.prepareToPlay (rate, options.blockSize);

    juce::AudioBuffer<float> block (outputChannels, options.blockSize);
    juce::MidiBuffer midi;
    const bool cutShortAtStart = input->wasCutShort();

    for (juce::int64 position = 0; position < total; position += options.blockSize)
    {
        // The last block takes the remainder: a total of 1000 with blocks of 512 gives 512, then
        // 488.
        const int n = static_cast<int> (std::min<juce::int64> (options.blockSize, total - position));
        // avoidReallocating keeps the allocation when the last block shrinks, and clear wipes what
        // the previous block left before new input is read.
        block.setSize (outputChannels, n, false, false, true);
        block.clear();
        dry.readNext (block, n);

        // A change in wasCutShort during the loop means the input lost data after it was opened,
        // so the render is abandoned instead of padding with made-up silence.
        if (input->wasCutShort() != cutShortAtStart)
            return options.input.getFullPathName() + " became shorter while it was being rendered";

        processor.processBlock (block, midi);

        // hasFailed also catches a failure inside OutputFile's own stream that the writer's result
        // may not show.
        if (! writer->write (block, n) || output.hasFailed())
            return "writing " + options.output.getFullPathName() + " failed (disk full?)";

        // The fraction reaches exactly 1.0 on the last block.
        if (progress)
            progress (static_cast<double> (position + n) / static_cast<double> (total));
    }

    processor.releaseResources();
    // finish runs before commit, so the completed file is what gets flushed and moved into place.
    // Every earlier return leaves commit uncalled.
    writer->finish();

    if (auto commitError = output.commit(); commitError.isNotEmpty())
        return commitError;

    // Only a render that succeeded stores its settings.
    if (preset)
        if (const auto saved = processor.makeUserPresetAdapter().makeStore().save (*preset, false); ! saved.ok())
            return "wrote " + options.output.getFullPathName() + ", but " + presetError (*options.savePresetAs, saved);

    return {};
}

int runCommandLine (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress)
{
    // Exit status is 0 for help, the preset list or a finished render, 2 for bad arguments, and 1
    // when render fails.
    const auto parsed = parseArguments (args);
    if (parsed.helpRequested)
    {
        out << usage() << std::endl;
        return 0;
    }

    if (parsed.presetListRequested)
    {
        out << presetList() << std::endl;
        return 0;
    }

    if (! parsed.options)
    {
        // Every message goes through escapeControlCharacters, because paths and values from the
        // command line are echoed to the terminal.
        err << "nimb-render: " << escapeControlCharacters (parsed.error) << " (try --help)" << std::endl;
        return 2;
    }

    const auto started = std::chrono::steady_clock::now();
    bool progressShown = false;
    int lastPercent = -1;

    const auto progress = [&] (double fraction) {
        if (! showProgress)
            return;
        // A bar only for renders that take noticeable time.
        if (! progressShown && std::chrono::steady_clock::now() - started < std::chrono::seconds (1))
            return;
        // Redraws only when the whole percentage changes. The bar is 40 columns wide, so 50% fills
        // 20 of them.
        const int percent = static_cast<int> (fraction * 100.0);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        progressShown = true;
        const int filled = percent * 40 / 100;
        // "\r" returns to the start of the line, so each redraw overwrites the previous bar.
        err << "\r[" << std::string (static_cast<std::size_t> (filled), '#')
            << std::string (static_cast<std::size_t> (40 - filled), ' ') << "] " << percent << "%" << std::flush;
    };

    const auto warn = [&] (const juce::String& warning) {
        // A warning first ends the current bar line, then resets the bar state so that the next
        // progress call draws a fresh bar below the warning.
        if (progressShown)
            err << "\n";
        progressShown = false;
        lastPercent = -1;
        err << "nimb-render: warning: " << escapeControlCharacters (warning) << std::endl;
    };

    const auto error = render (*parsed.options, progress, warn);
    // Ends a bar line so that the final message starts on a line of its own.
    if (progressShown)
        err << std::endl;

    if (error.isNotEmpty())
    {
        err << "nimb-render: " << escapeControlCharacters (error) << std::endl;
        return 1;
    }

    // On standard error like every other word: OUT may be standard output.
    err << "wrote " << escapeControlCharacters (parsed.options->output.getFullPathName()) << std::endl;
    return 0;
}

} // namespace nimb::render

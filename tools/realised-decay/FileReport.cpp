/*
 * Plays a user's audio file, padded with a tail of silence, through the plug-in's realised-decay
 * display, and reports per band what the display showed. For comparison, the same setting's
 * impulse-response node decays are added beside it. `reportOnFile` reads the file, replaces the
 * setting's rate with the file's and pads the program. It then takes the display timeline and the
 * impulse truth, and reduces each band's frames to a few figures. `markdownOf` and `csvOf` only
 * format a finished report.
 */
#include "realised-decay/FileReport.h"

#include "realised-decay/ImpulseTruth.h"
#include "realised-decay/LiveRun.h"

#include "Parameters.h"
#include "engine/decay/DecayBands.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <sstream>

namespace nimb::realised
{
namespace
{
// Files outside this range of rates are refused before any audio is read.
constexpr double lowestRate = 8000.0, highestRate = 384000.0;

// The classic locale keeps '.' as the decimal mark whatever the user's locale, so the Markdown and
// CSV read the same everywhere.
std::string fixed (double value, int decimals)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::fixed << std::setprecision (decimals) << value;
    return out.str();
}

std::optional<Program> readProgram (const std::string& path, std::string& error)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path)));
    if (! file.existsAsFile())
    {
        error = "no file at " + path;
        return std::nullopt;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = path + " is not a WAV, AIFF or FLAC file this tool can read";
        return std::nullopt;
    }
    // The one-hour bound keeps the frame count small enough for `int`: at 384 kHz an hour is
    // 1,382,400,000 frames.
    if (reader->sampleRate < lowestRate || reader->sampleRate > highestRate || reader->lengthInSamples <= 0
        || reader->lengthInSamples > (juce::int64) (3600.0 * reader->sampleRate))
    {
        error = path + ": a rate from 8 to 384 kHz and at most an hour of audio, please";
        return std::nullopt;
    }

    const auto frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (2, frames);
    // Only two channels are read, so extra channels of a file are ignored. A mono file fills the
    // left channel, which is then copied to the right.
    reader->read (&buffer, 0, frames, 0, true, true);
    if (reader->numChannels == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, frames);

    Program program;
    program.name = file.getFileName().toStdString();
    program.rate = reader->sampleRate;
    program.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + frames);
    program.right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + frames);
    return program;
}

std::string secondsOrEmpty (const std::optional<double>& seconds, int decimals)
{
    return seconds ? fixed (*seconds, decimals) : std::string();
}
} // namespace

std::optional<FileReport> reportOnFile (const std::string& path, Setting setting, std::string& error)
{
    auto program = readProgram (path, error);
    if (! program)
        return std::nullopt;

    setting.rate = program->rate;
    FileReport report;
    report.inputName = program->name;
    report.setting = setting;
    report.fileSeconds = program->seconds();
    // Predelay is in milliseconds, with 20 ms when the setting gives none.
    const auto predelay = setting.extraOr (nimb::param::predelay.toStdString(), 20.0f) / 1000.0;
    // The tail gives the longest band time to ring out. With 20 ms of predelay and a longest band
    // of 3 s, it is 0.02 + 3.3 + 0.5 = 3.82 s of silence.
    appendSilence (*program, predelay + 1.1 * setting.longestSeconds() + 0.5);
    report.renderedSeconds = program->seconds();

    const auto timeline = playThroughDisplay (setting, *program, report.fileSeconds);
    const auto truth = impulseTruth (setting);

    for (int band = 0; band < numBands; ++band)
    {
        auto& b = report.bands[(size_t) band];
        // Where the solver meets the band's target, pulled down at low rates as the solver pulls it.
        b.nodeHz = std::min (nimb::dsp::kSolverNodeHz[band], 0.47 * setting.rate);
        // `truthSeconds` returns 0 when the impulse responses did not decay far enough, so the
        // node decay then stays empty.
        if (const auto t = truthSeconds (truth, band); t > 0.0)
            b.nodeDecaySeconds = t;

        // `firstShownAt` looks at every frame, tail included, but the share counts only frames at
        // or before the file's end.
        int playing = 0, shownWhilePlaying = 0;
        for (int frame = 0; frame < (int) timeline.frames.size(); ++frame)
        {
            const auto& reading = timeline.frames[(size_t) frame][(size_t) band];
            const auto shown = reading.shown().has_value();
            if (shown && ! b.firstShownAt)
                b.firstShownAt = timeline.secondsAt (frame);
            if (timeline.secondsAt (frame) <= report.fileSeconds)
            {
                ++playing;
                shownWhilePlaying += shown ? 1 : 0;
            }
        }
        // When no frame falls within the file, the share is 0 instead of a division by zero.
        b.shownWhilePlaying = playing > 0 ? (double) shownWhilePlaying / playing : 0.0;
        // The end figure and its spread come from the last frame of the timeline, i.e. after the
        // padded tail.
        if (! timeline.frames.empty())
        {
            const auto& last = timeline.frames.back()[(size_t) band];
            b.shownSeconds = last.shown();
            b.spread = last.relativeSpread;
        }
    }
    return report;
}

std::string markdownOf (const FileReport& report)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << "# Realised decay of " << report.inputName << "\n\n"
        << report.setting.label() << "; " << fixed (report.fileSeconds, 1) << " s of the file and " << fixed (report.renderedSeconds - report.fileSeconds, 1)
        << " s of its tail, the display's measure taking the ring 60 times a second.\n\n"
        << "| Band | Node | Shown at the end | First shown at | Frames with a figure while the file plays | Node decay of the impulse responses | Shown against it |\n"
        << "|---|---|---|---|---|---|---|\n";
    for (int band = 0; band < numBands; ++band)
    {
        const auto& b = report.bands[(size_t) band];
        out << "| " << band << " | " << fixed (b.nodeHz, 0) << " Hz | "
            << (b.shownSeconds ? fixed (*b.shownSeconds, 2) + " s ± " + fixed (100.0 * b.spread, 1) + " %" : std::string ("nothing")) << " | "
            << (b.firstShownAt ? fixed (*b.firstShownAt, 2) + " s" : std::string ("never")) << " | "
            << fixed (100.0 * b.shownWhilePlaying, 0) << " % | "
            << (b.nodeDecaySeconds ? fixed (*b.nodeDecaySeconds, 2) + " s" : std::string ("does not decay far enough to tell")) << " | ";
        // The difference is the shown figure against the node decay as a percentage: 2.1 s shown
        // against 2.0 s gives 5.0 %.
        if (b.shownSeconds && b.nodeDecaySeconds)
            out << std::showpos << fixed (100.0 * (*b.shownSeconds / *b.nodeDecaySeconds - 1.0), 1) << std::noshowpos << " %";
        else
            out << "-";
        out << " |\n";
    }
    return out.str();
}

// A missing value leaves its field empty, and `first_shown_at_s` is also left empty whenever there
// is no figure at the end.
std::string csvOf (const FileReport& report)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << "band,node_hz,shown_s,first_shown_at_s,node_decay_s\n";
    for (int band = 0; band < numBands; ++band)
    {
        const auto& b = report.bands[(size_t) band];
        out << band << ',' << fixed (b.nodeHz, 1) << ',' << secondsOrEmpty (b.shownSeconds, 3) << ','
            << (b.shownSeconds ? secondsOrEmpty (b.firstShownAt, 3) : std::string()) << ',' << secondsOrEmpty (b.nodeDecaySeconds, 3) << '\n';
    }
    return out.str();
}
} // namespace nimb::realised

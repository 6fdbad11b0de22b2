/*
 * Turns measured tail-quality results into a Markdown report section and one row for a goals
 * table. tailQualityMarkdown writes an intro, then the comparison table, the build-up table and
 * the method notes, in that order, into one string stream. The helpers in the unnamed namespace
 * format plain numbers, build-up times, frequencies and the spectral-peak cell, and are shared by
 * both tables and by the goal row. tailQualityGoalRow reads only the build-up rows that carry the
 * first row's setting and judges them against kBuildUpGoalSeconds.
 */
#include "TailQualityMarkdown.h"

#include "ReportCases.h"

#include <iomanip>
#include <sstream>

namespace nimb::report
{
namespace
{
// Fixed notation rounded to `decimals` places, so fixed (0.0834 * 1000.0, 0) gives "83" and fixed
// (2.456, 1) gives "2.5".
std::string fixed (double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision (decimals) << value;
    return text.str();
}

// Seconds are shown as whole milliseconds: 0.0834 gives "83 ms", and an empty optional (never
// reached) gives "not reached".
std::string buildUpCell (const std::optional<double>& seconds)
{
    return seconds ? fixed (*seconds * 1000.0, 0) + " ms" : std::string ("not reached");
}

// Below 1000 Hz the value is whole hertz, otherwise kHz with two decimals: 125.0 gives "125 Hz",
// 2500.0 gives "2.50 kHz".
std::string hertz (double hz)
{
    return hz < 1000.0 ? fixed (hz, 0) + " Hz" : fixed (hz / 1000.0, 2) + " kHz";
}

// Gives, for example, "+3.2 dB at 250 Hz, recurring at 500 Hz (+2.9), 1.20 kHz (+2.7)", or ends
// with ", not recurring" when c.recurs() is false, in which case the recurrences are not listed.
std::string peakCell (const TailColouration& c)
{
    std::string cell = "+" + fixed (c.largest.heightDb, 1) + " dB at " + hertz (c.largest.frequencyHz);
    if (! c.recurs())
        return cell + ", not recurring";
    cell += ", recurring at";
    // The first recurrence follows a space and each later one a comma, so the list reads as one
    // phrase after "recurring at".
    for (std::size_t i = 0; i < c.recurrences.size(); ++i)
        cell += (i == 0 ? " " : ", ") + hertz (c.recurrences[i].frequencyHz) + " (+"
                + fixed (c.recurrences[i].heightDb, 1) + ")";
    return cell;
}

void writeComparison (std::ostream& out, const TailQualityResults& results)
{
    // The header has seven columns, and every row written below must keep that count for the table
    // to render.
    out << "### Beside Dragonfly\n\n"
           "| Reverb | Echo density 0.9, late field | Echo density 0.9, wet | Largest spectral peak of the late tail | "
           "Correlation L/R at " << fixed (kCorrelationCentreHz, 0) << " Hz | Mode persistence | Residual colouration |\n"
           "|---|---|---|---|---|---|---|\n";
    for (const auto& f : results.comparison)
    {
        out << "| " << f.label << " | ";
        // An unmeasured reverb fills the remaining six cells with its note and five empty cells,
        // keeping the seven columns.
        if (! f.measured)
        {
            out << "not installed or not loaded | | | | | |\n";
            continue;
        }
        // Cells follow the header's order: late and wet build-up, peak, low correlation,
        // persistence, then residual colouration with its unit.
        out << buildUpCell (f.buildUpLate) << " | " << buildUpCell (f.buildUpWet) << " | " << peakCell (f.colouration)
            << " | " << fixed (f.lowCorrelation, 2) << " | " << fixed (f.recurrence.persistence, 2) << " | "
            << fixed (f.recurrence.residualColourationDb, 1) << " dB |\n";
    }
    // Every figure is listed here, measured or not, so the reason a peer is missing appears below
    // the table.
    out << "\nSettings:\n\n";
    for (const auto& f : results.comparison)
        out << "- " << f.label << ": " << f.settings << "\n";
    out << '\n';
}

void writeBuildUp (std::ostream& out, const TailQualityResults& results)
{
    // The goal in the text is derived from kBuildUpGoalSeconds, so 0.1 reads "100 ms" and the text
    // follows any change to the constant.
    out << "### Build-up of the spaces with a delay network\n\n"
           "When the echo density first reaches 0.9, the late field alone and the whole wet output, against the "
           "settings that shape the build-up (one at a time from the compared settings above). Goal: under "
        << fixed (kBuildUpGoalSeconds * 1000.0, 0) << " ms for the late field as set.\n\n"
        << "| Space | Setting | Late field | Wet |\n|---|---|---|---|\n";
    // Rows appear in the order of results.buildUp; spaceName turns each row's space index into its
    // printed name.
    for (const auto& row : results.buildUp)
        out << "| " << spaceName (row.space) << " | " << row.setting << " | " << buildUpCell (row.late) << " | "
            << buildUpCell (row.wet) << " |\n";
    out << '\n';
}

void writeMethod (std::ostream& out)
{
    // Sample rate, response count and length, the late-tail window and the correlation centre come
    // from the constants, while the 20 ms window, the 8192-sample frames and the eight build-up
    // responses are written as literals and follow no constant.
    out << "How these figures are taken, at " << fixed (kTailSampleRate / 1000.0, 0)
        << " kHz: a unit impulse into both inputs, " << kComparedResponses << " responses, each " << fixed (kResponseSeconds, 1)
        << " s long with as much silence between them, so each starts from a tail long gone and the modulation has "
           "moved on; every output channel of every response counts (the build-up "
           "table takes eight responses per setting).\n\n"
           "- **Echo density 0.9**: the normalised echo density of Abel and Huang (2006): in a 20 ms Hann window "
           "sliding by 1 ms, the weighted fraction of samples further than one standard deviation from zero, divided "
           "by erfc (1/sqrt 2), the fraction of Gaussian noise. The time is the centre of the first window that "
           "reaches 0.9, from the impulse, among the windows whose Hann-weighted energy is within 60 dB of the loudest "
           "(before its first arrival a response may carry a rounding residue far below hearing that reads as "
           "noise); the median over every channel of every response.\n"
           "- **Mode persistence** and **residual colouration**: each channel of each response is a look. Its "
           "residual spectrum over a window is its power spectrum (Hann window) over the same spectrum smoothed over "
           "a third of an octave, in dB, from 125 Hz to 8 kHz. Persistence is the correlation of the residuals of "
           "200-700 ms and of 700-1200 ms, averaged over the looks: 0 within 0.03 where the fine structure reshuffles "
           "as in noise, 1 where the same modes ring through the tail. The residual colouration is the standard "
           "deviation of the residual over 200 ms to 1.2 s (5.5 dB for Gaussian noise).\n"
           "- **Largest spectral peak**: the late tail from "
        << fixed (kLateTailFromSeconds * 1000.0, 0) << " to " << fixed (kLateTailToSeconds * 1000.0, 0)
        << " ms is cut into half-overlapping Hann frames of 8192 samples; each frame's power spectrum is scaled to "
           "unit energy (so the decay does not weigh the early frames more) and all are averaged. The peak is the "
           "largest local maximum of that average over its own third-octave smoothed envelope, in dB, between "
        << fixed (kColourationLowHz, 0) << " Hz and " << fixed (kColourationHighHz / 1000.0, 0)
        << " kHz. It *recurs* where further local maxima, each at least a third of an octave from the others, come "
           "within " << fixed (kRecurrenceToleranceDb, 1)
        << " dB of it; they are listed. Our peaks stay at the same frequencies and within a few tenths of a dB "
           "whether 8 or 32 responses are averaged: they belong to the tail, not to the averaging.\n"
           "- **Correlation L/R**: both output channels through the same octave band-pass (second-order Butterworth "
           "high- and low-pass at the band's edges) around "
        << fixed (kCorrelationCentreHz, 0) << " Hz, then sum (l r) / sqrt (sum l^2 sum r^2) over the late tail of "
           "every response together. 1: the lows are mono; 0: unrelated.\n\n";
}
} // namespace

// One string holding the section's heading, intro, comparison table, build-up table and method
// notes, in that order.
std::string tailQualityMarkdown (const TailQualityResults& results)
{
    std::ostringstream out;
    out << "## Tail quality beside a peer\n\n"
           "How soon the tail turns into noise, whether its spectrum rings at a few frequencies, and how alike the two "
           "channels are in the lows, for every space of ours with a delay network, our Hall and Room beside Dragonfly's Hall and Room, at a decay of 2 s, wet "
           "only, no predelay.\n\n";
    writeComparison (out, results);
    writeBuildUp (out, results);
    writeMethod (out);
    return out.str();
}

std::string tailQualityGoalRow (const TailQualityResults& results)
{
    // The first setting of every space is the one it is set to.
    std::string result = "not measured";
    // With no build-up rows the loop does nothing, so the row reads "not measured" and "no".
    bool met = ! results.buildUp.empty();
    double slowest = 0.0;
    for (const auto& row : results.buildUp)
    {
        // Only rows whose setting string equals the first row's count, which selects each space's
        // as-set row only while every space labels it the same way.
        if (row.setting != results.buildUp.front().setting)
            continue;
        // A space that never reaches 0.9 ends the scan at once: the result names it and the goal
        // is not met, whatever later rows hold.
        if (! row.late)
        {
            result = std::string (spaceName (row.space)) + " never reaches it";
            met = false;
            break;
        }
        // Because slowest starts at 0 and the test is >=, the first timed row always sets the
        // result and a tie names the later space; for Hall at 0.062 s and Room at 0.081 s the
        // result is "slowest: Room, 81 ms".
        if (*row.late >= slowest)
        {
            slowest = *row.late;
            result = "slowest: " + std::string (spaceName (row.space)) + ", " + buildUpCell (row.late);
        }
        // Every counted row must lie strictly below the goal: 0.081 s passes a 0.1 s goal, while
        // exactly 0.1 s fails it.
        met = met && *row.late < kBuildUpGoalSeconds;
    }
    // Three cells: the goal's wording, the slowest space or failure, and "yes" or "no".
    return "| Late-field echo density reaches 0.9 within " + fixed (kBuildUpGoalSeconds * 1000.0, 0)
           + " ms (Hall, Chamber, Room, Ambience, as set) | " + result + " | " + (met ? "yes" : "no") + " |\n";
}

} // namespace nimb::report

#pragma once

// A user's file through the plug-in, and what the display's realised decay shows for it: per
// band, the figure at the end and when the first came, beside the node decay of the same
// settings' impulse responses.

#include "realised-decay/RealisedDecaySetting.h"

#include <array>
#include <optional>
#include <string>

namespace nimb::realised
{
struct FileReport
{
    std::string inputName;
    Setting setting;
    double fileSeconds = 0.0, renderedSeconds = 0.0;

    struct Band
    {
        double nodeHz = 0.0;
        std::optional<double> shownSeconds;      // at the end of the render
        double spread = 0.0;                     // of that figure, as a share of it
        std::optional<double> firstShownAt;      // seconds from the file's start
        double shownWhilePlaying = 0.0;          // share of the file's frames with a figure
        std::optional<double> nodeDecaySeconds;  // of the impulse responses
    };
    std::array<Band, numBands> bands;
};

/** Reads the file (WAV, AIFF or FLAC; mono or stereo, the first two channels of more), plays it
    and its tail through the plug-in at the file's rate with `setting` (whose rate it replaces).
    Empty with `error` set when the file cannot be read. */
std::optional<FileReport> reportOnFile (const std::string& path, Setting setting, std::string& error);

std::string markdownOf (const FileReport& report);

/** `band,node_hz,shown_s,first_shown_at_s,node_decay_s` and one line per band. */
std::string csvOf (const FileReport& report);
} // namespace nimb::realised

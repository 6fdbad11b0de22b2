#pragma once

// A program played through the real processor in host blocks while the live decay measure takes
// the ring once per display frame (1/60 s of audio), as the display takes it: each frame's
// readings of every band, kept for the figures.

#include "realised-decay/ProgramMaterial.h"
#include "realised-decay/RealisedDecaySetting.h"

#include "editor/analysis/RealisedDecayMeasure.h"

#include <array>
#include <vector>

namespace nimb::realised
{
/** A parameter moved at a time into the program. */
struct TimedChange
{
    double atSeconds = 0.0;
    ParameterValue value;
};

/** One free decay one band fitted, as the measure added it to the band's pool. */
struct SingleFit
{
    int frame = 0, band = 0;
    nimb::ui::FreeDecayEstimate estimate;
};

struct Timeline
{
    double framesPerSecond = 60.0;
    std::vector<SingleFit> fits;
    double programSeconds = 0.0; // where the program's last sound ends
    std::vector<std::array<nimb::ui::RealisedDecayMeasure::Reading, numBands>> frames;

    // The ring as it came, when asked for: the tail, what entered the tank with it and the start of each free
    // decay the measure's own let-go rule found (in samples).
    std::vector<float> tail, tankFeed;
    std::vector<int> freeDecayStarts, freeDecayEnds;

    double secondsAt (int frame) const { return (frame + 1) / framesPerSecond; }
};

/** Plays `program` through a processor set up with `setting`, moving the parameters as `changes`
    say; the program's material ends at `programSeconds` (what follows is its tail, with whatever
    floor lies under it). With `keepRing` the timeline also holds the ring's signal and the free
    decays. */
Timeline playThroughDisplay (const Setting& setting, const Program& program, double programSeconds,
                             const std::vector<TimedChange>& changes = {}, bool keepRing = false);
} // namespace nimb::realised

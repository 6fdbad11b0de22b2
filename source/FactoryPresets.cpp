/*
 * Holds the factory preset table, one row per preset with its bank name first and then plain
 * parameter values in the column order of the header comment, and writes a row or the defaults
 * onto the processor's parameters. applyPreset converts each plain value to the parameter's
 * normalised range and sets it with host notification, one parameter after another in a fixed
 * order. Parameters the table has no column for keep their values, except predelay sync and
 * freeze, which every preset turns off. applyDefaults resets every ranged parameter except bypass,
 * output trim and, on request, MIX.
 */
#include "FactoryPresets.h"
#include "engine/spaces/SpaceIndex.h"

#include "Parameters.h"

namespace nimb::presets
{
namespace
{
// Bank names, the first column of each row; rows of one bank sit next to each other in the table.
constexpr const char* vocals = "Vocals";
constexpr const char* drums = "Drums";
constexpr const char* guitars = "Guitars";
constexpr const char* keys = "Keys & Synths";
constexpr const char* mixBus = "Mix Bus";
constexpr const char* fx = "FX & Sound Design";

// Choice indices, by the names the choice lists give them.
using namespace nimb::spaces;
// Choice indices in declaration order: modern 0, classic 1, vintage 2. asFloat turns them into the
// plain value of the era choice parameter, so "Gated Snare 80s", whose era is classic, sets that
// parameter to plain 1.
enum Era { modern, classic, vintage };
// Interval indices 0 to 4 in declaration order, so octaveFifth is 2 and detune is 4; they must
// follow the order of the interval parameter's choice list.
enum Interval { octaveUp, fifthUp, octaveFifth, octaveDown, detune };

// Six band values all at 1, for rows that shape no band; rows that shape some write six values,
// such as five 1s and 0.8 on the last band.
constexpr std::array<float, 6> flat { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
} // namespace

// clang-format off
const std::array<FactoryPreset, numFactoryPresets> factory {{
    // bank     name                   space      decay  size  pre   bloom diff  rate  depth e/l  era      bands                                      lowCut highCut loT   hiT   duck att  rel  nBloom interval    nDecay nTone width mix
    { vocals,  "Lead Vocal Plate",     plate,     1.5f,  100, 25,   50,   75,   0.6f, 35,   65,  modern,  { 1, 1, 1, 1, 1, 0.8f },                   140,   20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  22  },
    { vocals,  "Ballad Plate",         plate,     2.8f,  100, 40,   50,   75,   0.6f, 35,   65,  modern,  { 0.8f, 1, 1, 1, 1, 1 },                   160,   20000,  0,    1.5f, 0,   10,  400, 25,    octaveUp,   40,    0,    100,  26  },
    { vocals,  "Filtered Long Vocal",  hall,      2.0f,  100, 120,  50,   75,   0.6f, 35,   65,  modern,  flat,                                      600,   10000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  24  },
    { vocals,  "Bright Vox Chamber",   chamber,   1.6f,  100, 20,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    2,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  22  },
    { vocals,  "Whisper Air",          ambience,  0.8f,  100, 12,   50,   75,   0.6f, 35,   40,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  18  },
    { vocals,  "Vocal Nimb Sheen",     nimbSpace, 2.2f,  100, 30,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      200,   20000,  0,    0,    0,   10,  400, 8,     octaveUp,   30,    25,   100,  20  },
    { vocals,  "Dark Ballad Hall",     hall,      3.2f,  100, 60,   50,   75,   0.6f, 35,   65,  modern,  { 1, 1, 1, 1, 0.7f, 0.5f },                20,    20000,  0,   -2.5f, 0,   10,  400, 25,    octaveUp,   40,    0,    100,  24  },
    { vocals,  "Ducked Vocal Hall",    hall,      2.6f,  100, 40,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      250,   20000,  0,    0,    55,  8,   300, 25,    octaveUp,   40,    0,    100,  28  },

    { drums,   "Drum Room 1.0",        room,      1.0f,  100, 5,    30,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  24  },
    { drums,   "Snare Plate 1.2",      plate,     1.2f,  100, 10,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  24  },
    { drums,   "Snare Chamber",        chamber,   1.2f,  100, 10,   50,   75,   0.6f, 35,   65,  modern,  { 0.85f, 1, 1, 1, 1, 1 },                  20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  22  },
    { drums,   "Kick Chamber",         chamber,   0.7f,  100, 5,    50,   75,   0.6f, 35,   65,  modern,  { 1.2f, 1, 1, 1, 1, 1 },                   45,    8000,   0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  20  },
    { drums,   "Gated Snare 80s",      nonlin,    0.35f, 100, 20,   50,   75,   0.6f, 35,   65,  classic, flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  32  },
    { drums,   "Reverse Tom Sweep",    nonlin,    0.6f,  100, 20,   0,    75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  35  },
    { drums,   "Percussion Air",       ambience,  0.6f,  100, 8,    50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  18  },
    { drums,   "Big Room Toms",        room,      1.4f,  140, 15,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  26  },

    { guitars, "Guitar Plate",         plate,     1.8f,  100, 20,   50,   75,   0.6f, 35,   65,  modern,  { 1, 1, 1, 1, 1, 0.7f },                   20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  24  },
    { guitars, "Small Wooden Room",    room,      0.8f,  100, 10,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,   -1.5f, 0,   10,  400, 25,    octaveUp,   40,    0,    100,  22  },
    { guitars, "Ambient Wash",         cathedral, 6.0f,  100, 30,   50,   75,   0.6f, 50,   65,  modern,  flat,                                      180,   20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  35  },
    { guitars, "Shimmer Lead",         nimbSpace, 4.0f,  100, 20,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      220,   20000,  0,    0,    0,   10,  400, 45,    octaveUp,   55,    0,    100,  30  },
    { guitars, "Twang Chamber",        chamber,   1.1f,  100, 8,    50,   75,   0.6f, 35,   65,  classic, flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  20  },
    { guitars, "Acoustic Air",         ambience,  0.7f,  100, 45,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  16  },
    { guitars, "Nashville Plate",      plate,     2.2f,  100, 30,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    1,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  24  },

    { keys,    "Piano Hall",           hall,      2.1f,  100, 25,   50,   75,   0.6f, 35,   65,  modern,  { 1, 1, 1, 1, 1, 0.75f },                  20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  22  },
    { keys,    "Rhodes Chamber",       chamber,   1.8f,  100, 15,   50,   75,   0.6f, 35,   65,  classic, flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  24  },
    { keys,    "Pad Cathedral",        cathedral, 8.0f,  100, 20,   50,   75,   0.6f, 35,   85,  modern,  flat,                                      150,   20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  32  },
    { keys,    "Synth Dream 70s",      hall,      4.0f,  100, 20,   50,   75,   0.6f, 60,   65,  vintage, flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  30  },
    { keys,    "Organ Stone",          cathedral, 5.0f,  100, 35,   50,   75,   0.6f, 35,   65,  modern,  { 1.3f, 1, 1, 1, 1, 1 },                   20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  26  },
    { keys,    "Detune Ensemble",      nimbSpace, 3.0f,  100, 20,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 35,    detune,     45,    0,    100,  26  },
    { keys,    "Fifth Cloud",          nimbSpace, 6.0f,  100, 20,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      180,   20000,  0,    0,    0,   10,  400, 60,    octaveFifth, 70,   0,    100,  32  },

    { mixBus,  "Mix Glue",             ambience,  0.6f,  100, 10,   50,   75,   0.6f, 35,   45,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  12  },
    { mixBus,  "Scoring Stage 2.2",    hall,      2.2f,  100, 20,   60,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  18  },
    { mixBus,  "Master Depth",         room,      0.9f,  100, 12,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    120,  10  },
    { mixBus,  "Wide Hall Send",       hall,      2.6f,  100, 20,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      250,   20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    160,  100 },
    { mixBus,  "Drum Bus Room",        room,      1.1f,  100, 20,   35,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    30,  10,  400, 25,    octaveUp,   40,    0,    100,  16  },

    { fx,      "Endless Choir",        nimbSpace, 8.0f,  100, 20,   50,   75,   0.6f, 35,   95,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 70,    octaveFifth, 85,   0,    100,  45  },
    { fx,      "Infinite Cavern",      cathedral, 20.0f, 100, 20,   90,   75,   0.6f, 35,   90,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  40  },
    { fx,      "Gate Slam",            nonlin,    0.18f, 100, 20,   65,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  40  },
    { fx,      "Reverse Riser",        nonlin,    1.1f,  100, 20,   0,    75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  45  },
    { fx,      "Octave Down Deep",     nimbSpace, 4.5f,  100, 20,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    0,   10,  400, 55,    octaveDown, 60,   -40,   100,  35  },
    { fx,      "Worn 70s Room",        room,      1.3f,  100, 20,   50,   75,   0.6f, 80,   65,  vintage, flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  28  },
    { fx,      "Duck Pump",            hall,      3.0f,  100, 20,   50,   75,   0.6f, 35,   65,  modern,  flat,                                      20,    20000,  0,    0,    70,  5,   250, 25,    octaveUp,   40,    0,    100,  40  },
    { fx,      "Tape Wobble Hall",     hall,      2.4f,  100, 20,   50,   75,   2.5f, 70,   65,  classic, flat,                                      20,    20000,  0,    0,    0,   10,  400, 25,    octaveUp,   40,    0,    100,  28  },
}};
// clang-format on

namespace
{
// A parameter id the tree does not know is skipped silently, so a misspelt id changes nothing and
// reports nothing.
void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    // convertTo0to1 maps the plain value through the parameter's own range, so table values stay
    // in the units shown; setValueNotifyingHost then tells the host and listeners at once, one
    // call per parameter.
    if (auto* parameter = tree.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Choice parameters take their index as plain value, so index 3 becomes plain 3.0, which setPlain
// then maps into the normalised range.
float asFloat (int choiceIndex) { return static_cast<float> (choiceIndex); }
} // namespace

// Writes every column of row `index`; with keepMix set, the current MIX value stays as it is.
void applyPreset (juce::AudioProcessorValueTreeState& tree, int index, bool keepMix)
{
    // An index outside the table changes no parameter and sends no notification.
    if (index < 0 || index >= numFactoryPresets)
        return;

    // The range check above lets the index be cast to size_t and used directly.
    const auto& preset = factory[static_cast<std::size_t> (index)];
    namespace p = nimb::param;

    // The space value is an index from the spaces enumeration and goes through asFloat like the
    // other choice columns.
    setPlain (tree, p::space, asFloat (preset.space));
    setPlain (tree, p::decay, preset.decay);
    setPlain (tree, p::size, preset.size);
    setPlain (tree, p::predelay, preset.predelay);
    // Not in the table: every preset turns predelay sync off, so each preset starts from the same
    // state whatever the session had.
    setPlain (tree, p::predelaySync, 0.0f);
    setPlain (tree, p::bloom, preset.bloom);
    setPlain (tree, p::diffusion, preset.diffusion);
    setPlain (tree, p::modRate, preset.modRate);
    setPlain (tree, p::modDepth, preset.modDepth);
    setPlain (tree, p::earlyLate, preset.earlyLate);
    // Era comes from the Era enumeration above, by its choice index.
    setPlain (tree, p::era, asFloat (preset.era));

    // Reads preset.bands once for each of p::numDecayBands bands, so the bands array must hold at
    // least that many values; each band has its own id from decayBandId.
    for (int band = 0; band < p::numDecayBands; ++band)
        setPlain (tree, p::decayBandId (band), preset.bands[static_cast<std::size_t> (band)]);

    // Freeze is not a column either; every preset sets it to 0.
    setPlain (tree, p::freeze, 0.0f);
    setPlain (tree, p::lowCut, preset.lowCut);
    setPlain (tree, p::highCut, preset.highCut);
    setPlain (tree, p::loTone, preset.loTone);
    setPlain (tree, p::hiTone, preset.hiTone);
    // The duck columns come as amount, attack and release; most rows keep amount 0 with attack 10
    // and release 400, and "Duck Pump" uses 70, 5 and 250.
    setPlain (tree, p::duckAmount, preset.duckAmount);
    setPlain (tree, p::duckAttack, preset.duckAttack);
    setPlain (tree, p::duckRelease, preset.duckRelease);
    // The nimb columns set bloom, interval, decay and tone, with interval going through asFloat as
    // a choice index.
    setPlain (tree, p::nimbBloom, preset.nimbBloom);
    setPlain (tree, p::nimbInterval, asFloat (preset.nimbInterval));
    setPlain (tree, p::nimbDecay, preset.nimbDecay);
    setPlain (tree, p::nimbTone, preset.nimbTone);
    // Width is set last of the shaping parameters; most rows use 100, and "Master Depth" uses 120.
    setPlain (tree, p::width, preset.width);

    // MIX is written last, and only when the caller does not keep it, so a preset can be browsed
    // without changing the current wet amount.
    if (! keepMix)
        setPlain (tree, p::mix, preset.mix);
}

// Resets parameters to their defaults. getDefaultValue is already normalised, so no conversion is
// needed here, unlike setPlain.
void applyDefaults (juce::AudioProcessorValueTreeState& tree, bool keepMix)
{
    namespace p = nimb::param;

    // Walks the processor's parameters rather than the table, so every ranged parameter is reset,
    // including those applyPreset never touches. Parameters that are not ranged are skipped, and
    // bypass, output trim and MIX when keepMix is set are left as they are.
    for (auto* parameter : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (const auto& id = ranged->getParameterID(); id != p::bypass && id != p::outTrim && (id != p::mix || ! keepMix))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
}

} // namespace nimb::presets

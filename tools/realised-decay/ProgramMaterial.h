#pragma once

// Program material made from scratch, to play through the processor while the live decay measure
// watches: the kinds of sound a session holds (drums, speech, a pad, music), at any level, with
// or without a floor of dither or hiss under it. Deterministic for a seed.

#include <string>
#include <vector>

namespace nimb::realised
{
struct Program
{
    std::string name;
    double rate = 48000.0;
    std::vector<float> left, right;

    int size() const { return (int) left.size(); }
    double seconds() const { return (double) left.size() / rate; }
};

enum class ProgramKind
{
    isolatedHits, // 30 ms bursts of noise, far apart
    drumLoop,     // kick, snare and hat hits of noise and falling tones, one every 0.5 s
    speech,       // syllables of a pulsed voice through moving formants, words and sentences
    pad,          // legato chords of soft harmonic tones, each flowing into the next
    music,        // plucked melody over a bass line with a quiet hat, a rest now and then
};

std::string kindName (ProgramKind kind);

/** `seconds` of the kind at `rate`, peaking at -1 dB of full scale. `spacingSeconds` is the time
    between isolated hits (and between drum hits); other kinds ignore it. */
Program makeProgram (ProgramKind kind, double rate, double seconds, unsigned seed, double spacingSeconds = 0.5);

/** Scales the program so that its peak lies at `peakDb` of full scale. */
void setPeak (Program& program, double peakDb);

/** Quantises the program to 16 bits with triangular dither, as a 16-bit file holds it. */
void addDitherFloor (Program& program, unsigned seed);

/** Adds white noise at `rmsDb` of full scale on both channels, from start to end. */
void addHiss (Program& program, double rmsDb, unsigned seed);

/** Appends `seconds` of digital silence. */
void appendSilence (Program& program, double seconds);
} // namespace nimb::realised

/*
 * Synthesises test programs sample by sample. Each generator adds its events into zeroed stereo
 * buffers through Writer, which drops samples that fall outside the program. makeProgram seeds a
 * single mt19937 that the chosen generator consumes in a fixed order, so a seed always gives the
 * same audio, then scales the result to a -1 dB peak. Dither, hiss and silence are separate steps
 * applied afterwards.
 */
#include "realised-decay/ProgramMaterial.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace nimb::realised
{
namespace
{
constexpr double twoPi = 6.283185307179586476925;

// A resonator (the cookbook's band-pass, constant peak gain), run in double.
struct Resonator
{
    // Coefficients are divided by a0; the band-pass has no b1 term. z1 and z2 are the two states
    // of a transposed direct form II.
    double b0 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;

    void set (double hz, double q, double rate)
    {
        // Centre frequency is clamped to 0.45 × rate, keeping w below Nyquist at every rate.
        const auto w = twoPi * std::min (hz, 0.45 * rate) / rate;
        const auto alpha = std::sin (w) / (2.0 * q);
        const auto a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x)
    {
        const auto y = b0 * x + z1;
        z1 = -a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// One-pole high-pass, for hats and fricatives.
struct HighPass
{
    double coefficient = 0.0, previousIn = 0.0, previousOut = 0.0;

    // Pole coefficient exp(-2π·fc/rate), e.g. 6 kHz at 48 kHz gives about 0.456.
    void set (double hz, double rate) { coefficient = std::exp (-twoPi * hz / rate); }
    double process (double x)
    {
        // y = c·(y₁ + x − x₁): a constant input decays to zero output, while fast changes pass
        // through.
        previousOut = coefficient * (previousOut + x - previousIn);
        previousIn = x;
        return previousOut;
    }
};

struct Writer
{
    Program& program;

    // Events are summed into the buffer, so overlapping events mix. Samples before 0 or past the
    // end are dropped, which truncates events that run off the program.
    void add (int at, double left, double right)
    {
        if (at >= 0 && at < program.size())
        {
            program.left[(size_t) at] += (float) left;
            program.right[(size_t) at] += (float) right;
        }
    }
};

// Equal-tempered pitch from A4 = 440 Hz; −9 gives about 261.6 Hz and −33 about 65.4 Hz.
double noteHz (double semitonesFromA4) { return 440.0 * std::exp2 (semitonesFromA4 / 12.0); }

// A tone of harmonics falling as 1/k (up to 8 kHz), each partial with its own decay.
void addHarmonicTone (Writer out, double rate, double start, double hz, double length, double gain, double attack,
                      double release, double decayPerSecond, double pan, std::mt19937& random)
{
    std::uniform_real_distribution<double> phase (0.0, twoPi);
    // The tone runs for length plus release.
    const auto first = (int) (start * rate), samples = (int) ((length + release) * rate);
    // As many harmonics as fit under 8 kHz, kept between 1 and 24. At 261.6 Hz, 30 harmonics fit
    // and 24 are kept; at 2 kHz, 4 fit.
    const auto partials = std::max (1, std::min (24, (int) (8000.0 / hz)));
    std::array<double, 24> phases {};
    // All 24 phases are drawn whatever the partial count, so each tone takes the same number of
    // random draws.
    for (auto& p : phases)
        p = phase (random);

    for (int i = 0; i < samples; ++i)
    {
        const auto t = i / rate;
        // Linear rise over attack, hold until length, then a linear fall to zero over release, all
        // multiplied by an exponential decay.
        const auto envelope = std::min (1.0, t / attack) * (t < length ? 1.0 : std::max (0.0, 1.0 - (t - length) / release))
                            * std::exp (-decayPerSecond * t);
        double x = 0.0;
        for (int k = 1; k <= partials; ++k)
            x += std::sin (twoPi * hz * k * t + phases[(size_t) k - 1]) * std::exp (-0.4 * decayPerSecond * (k - 1) * t) / k;
        x *= gain * envelope;
        // pan −1..1 weights the channels as (1−pan, 1+pan).
        out.add (first + i, x * (1.0 - pan), x * (1.0 + pan));
    }
}

void addNoiseHit (Writer out, double rate, double start, double length, double gain, std::mt19937& random)
{
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    // Each channel draws its own noise, so a hit is decorrelated between left and right.
    const auto first = (int) (start * rate);
    for (int i = 0; i < (int) (length * rate); ++i)
        out.add (first + i, gain * noise (random), gain * noise (random));
}

void addKick (Writer out, double rate, double start, std::mt19937& random)
{
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const auto first = (int) (start * rate);
    double phase = 0.0;
    for (int i = 0; i < (int) (0.3 * rate); ++i)
    {
        const auto t = i / rate;
        // The pitch sweeps from 158 Hz down toward 48 Hz. Phase is accumulated rather than
        // computed from t, so the sweep stays continuous.
        phase += twoPi * (48.0 + 110.0 * std::exp (-t * 35.0)) / rate;
        // The sine body decays at 14 per second and the noise click at 120 per second; the result
        // is identical in both channels.
        const auto x = 0.9 * std::sin (phase) * std::exp (-t * 14.0) + 0.25 * noise (random) * std::exp (-t * 120.0);
        out.add (first + i, x, x);
    }
}

void addSnare (Writer out, double rate, double start, std::mt19937& random)
{
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const auto first = (int) (start * rate);
    for (int i = 0; i < (int) (0.25 * rate); ++i)
    {
        const auto t = i / rate;
        // A 185 Hz body shared by both channels, under noise drawn separately per channel.
        const auto body = 0.4 * std::sin (twoPi * 185.0 * t) * std::exp (-t * 25.0);
        const auto envelope = std::exp (-t * 22.0);
        out.add (first + i, body + 0.6 * noise (random) * envelope, body + 0.6 * noise (random) * envelope);
    }
}

void addHat (Writer out, double rate, double start, double gain, std::mt19937& random)
{
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    // A separate filter per channel, since each channel filters its own noise stream.
    HighPass left, right;
    left.set (6000.0, rate);
    right.set (6000.0, rate);
    const auto first = (int) (start * rate);
    for (int i = 0; i < (int) (0.06 * rate); ++i)
    {
        const auto envelope = gain * std::exp (-(i / rate) * 70.0);
        out.add (first + i, envelope * left.process (noise (random)), envelope * right.process (noise (random)));
    }
}

void makeIsolatedHits (Program& program, double spacing, std::mt19937& random)
{
    // Hits start at 0.25 s and continue only while a whole 30 ms hit fits before the end.
    for (double at = 0.25; at + 0.03 < program.seconds(); at += spacing)
        addNoiseHit ({ program }, program.rate, at, 0.03, 0.5, random);
}

void makeDrumLoop (Program& program, double spacing, std::mt19937& random)
{
    int step = 0;
    // Stops 0.3 s before the end, so a 0.3 s kick always fits.
    for (double at = 0.1; at < program.seconds() - 0.3; at += spacing, ++step)
    {
        // Steps 0, 1, 2, 3 of each four play kick, hat, snare, hat.
        switch (step % 4)
        {
            case 0: addKick ({ program }, program.rate, at, random); break;
            case 2: addSnare ({ program }, program.rate, at, random); break;
            default: addHat ({ program }, program.rate, at, 0.5, random); break;
        }
        // Every eighth step adds a quieter hat halfway to the next step.
        if (step % 8 == 7)
            addHat ({ program }, program.rate, at + 0.5 * spacing, 0.35, random);
    }
}

// Syllables of a voice: a pulse train at a wandering pitch through three formants of a vowel,
// an unvoiced hiss before some of them; words of one to three syllables, sentences of about two
// seconds, with a breath between sentences.
void makeSpeech (Program& program, std::mt19937& random)
{
    struct Vowel
    {
        double f1, f2, f3;
    };
    // Three formant frequencies in Hz per vowel.
    constexpr Vowel vowels[] = { { 730, 1090, 2440 }, { 270, 2290, 3010 }, { 530, 1840, 2480 },
                                 { 570, 840, 2410 },  { 300, 870, 2240 },  { 660, 1720, 2410 } };
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const auto rate = program.rate;
    Writer out { program };

    double at = 0.2;
    while (at < program.seconds() - 0.5)
    {
        // A sentence runs 1.6 to 2.6 s at a base pitch of 105 to 185 Hz.
        const auto sentenceEnd = at + 1.6 + 1.0 * unit (random);
        const auto basePitch = 105.0 + 80.0 * unit (random);
        while (at < sentenceEnd && at < program.seconds() - 0.5)
        {
            // unit() lies in [0, 1), so this gives 1 to 3 syllables.
            const auto syllables = 1 + (int) (3.0 * unit (random));
            for (int s = 0; s < syllables; ++s)
            {
                // In 35 % of syllables, a 40 to 100 ms hiss under a half-sine window comes first
                // and pushes the vowel later.
                if (unit (random) < 0.35)
                {
                    HighPass hiss;
                    hiss.set (3500.0, rate);
                    const auto length = 0.04 + 0.06 * unit (random);
                    for (int i = 0; i < (int) (length * rate); ++i)
                    {
                        const auto x = 0.25 * hiss.process (noise (random)) * std::sin (3.14159 * i / (length * rate));
                        out.add ((int) (at * rate) + i, x, x);
                    }
                    at += length;
                }

                // The modulo keeps the index in range.
                const auto& vowel = vowels[(size_t) (unit (random) * 6.0) % 6];
                // Fresh resonators per syllable, so no ringing carries over from the previous
                // vowel.
                std::array<Resonator, 3> formants;
                formants[0].set (vowel.f1, 8.0, rate);
                formants[1].set (vowel.f2, 12.0, rate);
                formants[2].set (vowel.f3, 14.0, rate);
                const auto length = 0.12 + 0.14 * unit (random);
                double phase = 0.0, glottal = 0.0;
                for (int i = 0; i < (int) (length * rate); ++i)
                {
                    const auto t = i / rate;
                    // 8 % vibrato at 2 Hz, taken from absolute time so it continues across
                    // syllables.
                    const auto pitch = basePitch * (1.0 + 0.08 * std::sin (twoPi * 2.0 * (at + t)));
                    phase += pitch / rate;
                    // One unit pulse each time the phase wraps past 1; the leaky sum then turns
                    // each pulse into a decaying excitation for the formants.
                    const auto pulse = phase >= 1.0 ? 1.0 : 0.0;
                    phase -= std::floor (phase);
                    glottal = 0.96 * glottal + pulse;
                    // 15 ms rise and 40 ms fall at the syllable's ends.
                    const auto envelope = std::min (1.0, t / 0.015) * std::min (1.0, (length - t) / 0.04);
                    const auto x = envelope * (formants[0].process (glottal) + 0.5 * formants[1].process (glottal)
                                               + 0.25 * formants[2].process (glottal));
                    out.add ((int) ((at + t) * rate), x, x);
                }
                // Gaps are 20 to 70 ms between syllables, 100 to 250 ms between words, and 0.6 to
                // 1 s of silence between sentences.
                at += length + 0.02 + 0.05 * unit (random);
            }
            at += 0.1 + 0.15 * unit (random);
        }
        at += 0.6 + 0.4 * unit (random);
    }
}

// Four-note chords, each fading in as the last one fades out: the input never lets go.
void makePad (Program& program, std::mt19937& random)
{
    // Semitones from A4 for each of the four voices in each chord.
    constexpr double chords[][4] = { { -9, -5, -2, 3 }, { -14, -7, -3, 0 }, { -11, -4, 0, 5 }, { -16, -9, -4, 1 } };
    const double length = 2.5, overlap = 0.8;
    int chord = 0;
    // A new chord starts every 1.7 s. Each note holds for 1.7 s with a 0.8 s attack and 0.8 s
    // release, so each chord rises over the same 0.8 s in which the last one falls.
    for (double at = 0.1; at < program.seconds() - length; at += length - overlap, ++chord)
        for (int n = 0; n < 4; ++n)
            addHarmonicTone ({ program }, program.rate, at, noteHz (chords[chord % 4][n]), length - overlap, 0.15, overlap,
                             overlap, 0.0, 0.6 * (n / 1.5 - 1.0), random);
}

// Eighth notes of a plucked melody at 120 beats a minute over a bass note on every beat and a
// quiet hat, with a bar of rest after every three.
void makeMusic (Program& program, std::mt19937& random)
{
    constexpr int scale[] = { 0, 2, 3, 5, 7, 8, 10, 12 };
    std::uniform_int_distribution<int> degree (0, 7);
    int bar = 0;
    // Bars of 2 s are four beats of 0.5 s, i.e. 120 beats a minute. Loops stop 2.5 s before the
    // end.
    for (double barStart = 0.1; barStart < program.seconds() - 2.5; barStart += 2.0, ++bar)
    {
        // Every fourth bar is left empty.
        if (bar % 4 == 3)
            continue;
        for (int beat = 0; beat < 4; ++beat)
            addHarmonicTone ({ program }, program.rate, barStart + 0.5 * beat, noteHz (-33 + (bar % 2 == 0 ? 0 : 5)), 0.45,
                             0.35, 0.005, 0.05, 3.0, 0.0, random);
        for (int eighth = 0; eighth < 8; ++eighth)
        {
            // Eighth notes at 0.25 s, each on a random degree of the scale above middle C.
            addHarmonicTone ({ program }, program.rate, barStart + 0.25 * eighth, noteHz (-9 + scale[degree (random)]), 0.22,
                             0.3, 0.003, 0.06, 4.0, 0.3, random);
            addHat ({ program }, program.rate, barStart + 0.25 * eighth, 0.08, random);
        }
    }
}
} // namespace

std::string kindName (ProgramKind kind)
{
    switch (kind)
    {
        case ProgramKind::isolatedHits: return "isolated hits";
        case ProgramKind::drumLoop: return "drum loop";
        case ProgramKind::speech: return "speech";
        case ProgramKind::pad: return "legato pad";
        case ProgramKind::music: return "music";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

Program makeProgram (ProgramKind kind, double rate, double seconds, unsigned seed, double spacingSeconds)
{
    Program program;
    program.name = kindName (kind);
    program.rate = rate;
    // Sample count is seconds × rate rounded, e.g. 10 s at 44.1 kHz gives 441000.
    program.left.assign ((size_t) std::lround (seconds * rate), 0.0f);
    program.right = program.left;
    std::mt19937 random (seed);

    switch (kind)
    {
        case ProgramKind::isolatedHits: makeIsolatedHits (program, spacingSeconds, random); break;
        case ProgramKind::drumLoop: makeDrumLoop (program, spacingSeconds, random); break;
        case ProgramKind::speech: makeSpeech (program, random); break;
        case ProgramKind::pad: makePad (program, random); break;
        case ProgramKind::music: makeMusic (program, random); break;
    }
    // Normalised after synthesis, so every kind peaks at −1 dB whatever its generators summed to.
    setPeak (program, -1.0);
    return program;
}

void setPeak (Program& program, double peakDb)
{
    // One peak across both channels, so one gain keeps the stereo balance.
    float peak = 0.0f;
    for (const auto* channel : { &program.left, &program.right })
        for (const auto x : *channel)
            peak = std::max (peak, std::abs (x));
    // A silent program is left as it is rather than divided by zero.
    if (peak <= 0.0f)
        return;
    // −1 dB is a peak of about 0.891, so a peak of 0.5 is raised by about 1.78.
    const auto gain = (float) (std::pow (10.0, peakDb / 20.0) / peak);
    for (auto* channel : { &program.left, &program.right })
        for (auto& x : *channel)
            x *= gain;
}

void addDitherFloor (Program& program, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> unit (-0.5, 0.5);
    constexpr double steps = 32768.0;
    for (auto* channel : { &program.left, &program.right })
        for (auto& x : *channel)
            x = (float) (std::round (x * steps + unit (random) + unit (random)) / steps);
}

void addHiss (Program& program, double rmsDb, unsigned seed)
{
    std::mt19937 random (seed);
    // The standard deviation is the RMS level, e.g. −60 dB gives 0.001. The right channel
    // continues the same generator as the left, so its noise differs.
    std::normal_distribution<float> noise (0.0f, (float) std::pow (10.0, rmsDb / 20.0));
    for (auto* channel : { &program.left, &program.right })
        for (auto& x : *channel)
            x += noise (random);
}

void appendSilence (Program& program, double seconds)
{
    const auto samples = (size_t) std::lround (seconds * program.rate);
    program.left.insert (program.left.end(), samples, 0.0f);
    program.right.insert (program.right.end(), samples, 0.0f);
}
} // namespace nimb::realised

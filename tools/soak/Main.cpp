// nimb-soak: runs every space at its most extreme settings for minutes of
// audio, changing parameters every block, and checks that the output stays
// finite and bounded. Prints the peak level per space; exits 1 on failure.

#include "engine/NimbEngine.h"
#include "version/ToolVersion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
using nimb::dsp::BlockParameters;
using nimb::dsp::NimbEngine;

// Indexed by the space number main passes to soak, from 0 to 7, so it must keep eight names in
// that order.
const char* const kSpaceNames[] = { "Hall", "Chamber", "Plate", "Room", "Ambience", "Cathedral", "Nonlin", "Nimb" };

struct Options
{
    double minutes = 10.0;
    double sampleRate = 48000.0;
    int blockSize = 256;
    // Anything this far above the loudest input counts as a runaway.
    double limitDb = 24.0;
};

struct SoakResult
{
    float peak = 0.0f;
    // Printed beside the overall peak but not used to decide failure.
    float lastMinutePeak = 0.0f;
    long nonFinite = 0;
};

float toDb (float linear) { return linear > 0.0f ? 20.0f * std::log10 (linear) : -200.0f; }

// Every block moves some setting; the extreme ones stay extreme.
void moveParameters (BlockParameters& p, long block, long blocksPerSecond, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // The block count is turned into "seconds" by integer division: at 48 kHz with 256-sample
    // blocks blocksPerSecond is 187, so one such second is 47,872 samples, slightly under a second
    // of audio.
    const long second = block / blocksPerSecond;

    p.decay = 60.0f;
    p.bandRatio.fill (4.0f);
    // Freeze is on for 7 s out of every 14.
    p.freeze = (second / 7) % 2 == 1;
    p.nimbBloom = 100.0f;
    p.nimbDecay = 100.0f;
    // Interval steps through 0 to 4, holding each value for 30 s.
    p.nimbInterval = static_cast<int> ((second / 30) % 5);
    // Tone sweeps from -100 to 100 and back every 20 s.
    const float phase = static_cast<float> (block % (20 * blocksPerSecond)) / static_cast<float> (20 * blocksPerSecond);
    // Phase 0 gives +100, phase 0.5 gives -100 and phase 1 gives +100 again.
    p.nimbTone = 200.0f * std::abs (2.0f * phase - 1.0f) - 100.0f;
    // These random settings change every block and draw from the same generator as the excitation,
    // so the whole run depends only on the seed.
    p.size = 50.0f + 150.0f * unit (random);
    p.modDepth = 100.0f * unit (random);
    p.modRate = 0.05f + 4.95f * unit (random);
    p.diffusion = 100.0f * unit (random);
    p.bloom = 100.0f * unit (random);
    // Era cycles through 0, 1 and 2, holding each for 11 s.
    p.era = static_cast<int> ((second / 11) % 3);
    p.mix = 100.0f;
}

// Bursts of noise at full scale a few seconds long, then silence, so both
// the build-up and the free decay are exercised.
float excitation (long sample, double sampleRate, std::mt19937& random)
{
    const double t = static_cast<double> (sample) / sampleRate;
    // Timed from the sample count, not from blocks: a 3 s burst starts every 45 s, so 10 minutes
    // hold 14 bursts, starting at 0, 45, ... 585 s.
    const bool sounding = std::fmod (t, 45.0) < 3.0;
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // Noise is drawn only while sounding, so silence does not advance the generator.
    return sounding ? noise (random) : 0.0f;
}

SoakResult soak (int space, const Options& options)
{
    NimbEngine engine;
    engine.prepare (options.sampleRate, options.blockSize);

    BlockParameters params;
    params.space = space;
    // A fixed seed per space makes every run of a space repeatable.
    std::mt19937 random (static_cast<unsigned> (1234 + space));
    std::vector<float> left (static_cast<size_t> (options.blockSize)), right (left.size());

    const long totalSamples = static_cast<long> (options.minutes * 60.0 * options.sampleRate);
    // For runs shorter than a minute this is negative, and the last-minute peak then covers the
    // whole run.
    const long lastMinuteStart = totalSamples - static_cast<long> (60.0 * options.sampleRate);
    // The floor of 1 keeps the divisions in moveParameters defined when a block is longer than a
    // second's samples, as with 8192-sample blocks at 8000 Hz, where the quotient is 0.
    const long blocksPerSecond = std::max (1L, static_cast<long> (options.sampleRate / options.blockSize));

    SoakResult result;
    long block = 0;
    for (long done = 0; done < totalSamples; done += options.blockSize, ++block)
    {
        moveParameters (params, block, blocksPerSecond, random);
        for (int i = 0; i < options.blockSize; ++i)
        {
            const float x = excitation (done + i, options.sampleRate, random);
            left[static_cast<size_t> (i)] = x;
            // The right input is the left one inverted, so both channels are driven in anti-phase.
            right[static_cast<size_t> (i)] = -x;
        }

        // The engine works in place: after this call the buffers hold its output.
        engine.process (params, left.data(), right.data(), options.blockSize);

        for (int i = 0; i < options.blockSize; ++i)
        {
            for (const float y : { left[static_cast<size_t> (i)], right[static_cast<size_t> (i)] })
            {
                // A non-finite sample is counted and kept out of the peaks, so the peak comparison
                // only sees finite values.
                if (! std::isfinite (y))
                {
                    ++result.nonFinite;
                    continue;
                }
                result.peak = std::max (result.peak, std::abs (y));
                if (done + i >= lastMinuteStart)
                    result.lastMinutePeak = std::max (result.lastMinutePeak, std::abs (y));
            }
        }
    }
    return result;
}

// Each option takes the next argument as its value; an option at the end with no value, or any
// other word, fails with a message.
bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--minutes" && hasValue)
            options.minutes = std::atof (argv[++i]);
        else if (arg == "--rate" && hasValue)
            options.sampleRate = std::atof (argv[++i]);
        else if (arg == "--block" && hasValue)
            options.blockSize = std::atoi (argv[++i]);
        else
        {
            std::fprintf (stderr, "nimb-soak: unknown option or missing value: %s\n", arg.c_str());
            return false;
        }
    }
    // A non-numeric value reads as 0 through atof or atoi and so fails these range checks.
    return options.minutes > 0.0 && options.sampleRate >= 8000.0 && options.sampleRate <= 384000.0
        && options.blockSize >= 1 && options.blockSize <= 8192;
}
} // namespace

int main (int argc, char** argv)
{
    // Version is answered before help and option parsing.
    if (nimb::tools::answeredVersion (argc, argv, "nimb-soak"))
        return 0;

    // Help is looked for anywhere on the command line before parsing, so it wins over bad options.
    for (int i = 1; i < argc; ++i)
        if (std::string (argv[i]) == "--help" || std::string (argv[i]) == "-h")
        {
            std::printf ("usage: nimb-soak [--minutes M] [--rate HZ] [--block N]\n"
                         "  Runs every space at its most extreme settings for M minutes of audio each (default 10)\n"
                         "  and fails on a non-finite sample or a peak above +24 dBFS.\n");
            return 0;
        }

    Options options;
    // A parse failure exits with 2 after its own message and a short usage line.
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: nimb-soak [--minutes M] [--rate HZ] [--block N]\n");
        return 2;
    }

    std::printf ("Soak: %.1f min per space at %.0f Hz, %d-sample blocks, input bursts at 0 dBFS\n",
                 options.minutes, options.sampleRate, options.blockSize);
    std::printf ("%-10s %12s %18s %10s\n", "space", "peak dBFS", "last minute dBFS", "non-finite");

    bool failed = false;
    // Spaces 0 to 7, one per entry of kSpaceNames.
    for (int space = 0; space < 8; ++space)
    {
        const auto result = soak (space, options);
        // A silent output has peak 0, which toDb reads as -200 dB, so it passes.
        const bool ok = result.nonFinite == 0 && toDb (result.peak) <= options.limitDb;
        failed = failed || ! ok;
        std::printf ("%-10s %12.1f %18.1f %10ld%s\n", kSpaceNames[space], toDb (result.peak),
                     toDb (result.lastMinutePeak), result.nonFinite, ok ? "" : "  FAILED");
        // Flushed after each space so its line shows as soon as that space's run ends.
        std::fflush (stdout);
    }
    return failed ? 1 : 0;
}

#pragma once

// Drives the engine offline: late-field-only settings and impulse responses.

#include "ReportCases.h"

#include "engine/BlockParameters.h"

#include <vector>

namespace nimb::report
{

// Block size of every offline run: a common host buffer.
constexpr int kBlockSize = 256;

// Fully wet, late field only, no predelay: the tail itself.
dsp::BlockParameters lateOnlyParameters (int space);
dsp::BlockParameters contourParameters (int space, const Contour& contour);

// Long enough for the slowest band to fall well past the end of its fit:
// the longest requested time x 1.3 + 0.5 s, at most maxSeconds.
double impulseSecondsFor (const Contour& contour, double maxSeconds = 8.0);

enum class Settling
{
    untilSteady,        // every glide has arrived (for the multitap this takes many seconds)
    oneSecondOfSilence, // ramps and decay solves have settled; the multitap's taps may still glide
};

// Lets the engine settle, then plays a unit impulse into both inputs and
// returns the mid channel of the response.
std::vector<float> renderImpulseResponse (const dsp::BlockParameters& params, double sampleRate, double seconds,
                                          Settling settling = Settling::untilSteady);

// Several impulse responses of one setting in one run, each `seconds` long
// and played as soon as the one before has had its time: the modulation has
// moved on between them, so each one catches the tank in another state.
// The impulses enter the left and the right input in turn, and each gives two
// responses, one per output channel (2 x count in all). Starts after the same
// settling as renderImpulseResponse.
std::vector<std::vector<float>> renderImpulseResponses (const dsp::BlockParameters& params, double sampleRate,
                                                        double seconds, int count);

} // namespace nimb::report

#pragma once

// The multitap space has no recirculation and so no exponential tail: its
// response is a window of taps under a rising, flat or falling envelope that
// closes with a short fade. Its figures are where the window peaks and ends.

#include <vector>

namespace nimb::report
{

struct WindowShape
{
    const char* name;
    float bloom; // the BLOOM setting that selects the envelope
};

inline const std::vector<WindowShape> kWindowShapes { { "reverse", 0.0f }, { "gated", 50.0f }, { "natural", 100.0f } };
inline const std::vector<float> kWindowDecays { 0.3f, 1.2f };

struct NonlinWindow
{
    double sampleRate = 0.0;
    float decaySeconds = 0.0f;
    const char* shape = "";
    double requestedWindowSeconds = 0.0; // DECAY, limited to the multitap's range, at size 100 %
    double peakSeconds = 0.0;            // loudest 5 ms of the response
    double energy99Seconds = 0.0;        // 99 % of the energy has arrived
    double endSeconds = 0.0;             // last 5 ms within 40 dB of the loudest
    // The same end, measured a second after the settings were made instead
    // of once the taps have arrived.
    double endAfterOneSecond = 0.0;
};

NonlinWindow measureNonlinWindow (double sampleRate, float decaySeconds, const WindowShape& shape);

} // namespace nimb::report

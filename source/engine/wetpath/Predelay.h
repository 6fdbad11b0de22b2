#pragma once

#include "engine/primitives/MultiTapLine.h"

namespace nimb::dsp
{

// Stereo predelay whose length glides at a bounded rate, so changes never click.
class Predelay
{
public:
    static constexpr float maxMs = 500.0f;

    // Milliseconds from the free value, or from the tempo when a note value is
    // chosen and the host reports a usable tempo.
    static float effectiveMs (float freeMs, float syncQuarters, double hostBpm) noexcept;

    void prepare (double sampleRate);

    // Forgets the delayed signal in constant time: history written before the
    // call reads as silence, however long the lines are. A length asked for
    // while the reads still see only forgotten history is taken at once.
    void clear() noexcept;
    void setTargetMs (float ms) noexcept;

    // Writes the dry pair and replaces it by the delayed pair.
    void process (float& left, float& right) noexcept;

    // The same for a block: writes the dry pair from in and the delayed pair to out.
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    // For a stretch of silence after the line has emptied: nothing is
    // written or read, and a pending length change lands at once, unheard.
    void skipSilence() noexcept;
    // Samples of silence after which the line holds nothing but zeros.
    int historySamples() const noexcept { return lineSize; }

    float getCurrentSamples() const noexcept { return current; }
    float getTargetSamples() const noexcept { return target; }

private:
    float readForgetting (const MultiTapLine& line, float delay) const noexcept;
    // Moves the length one sample's glide towards the target; the delay to read at.
    float glideOneSample() noexcept;

    MultiTapLine lineL, lineR;
    int samplesSinceClear = 0;
    int lineSize = 1;
    double sampleRate = 48000.0;
    float target = 960.0f;
    float current = 960.0f;
};

} // namespace nimb::dsp

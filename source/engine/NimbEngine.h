#pragma once

#include "engine/Biquad.h"
#include "engine/BlockParameters.h"
#include "engine/Ducker.h"
#include "engine/EraFilter.h"
#include "engine/InputDiffusers.h"
#include "engine/LateField.h"
#include "engine/LightFifo.h"
#include "engine/LinearRamp.h"
#include "engine/Meters.h"
#include "engine/Predelay.h"

#include <atomic>
#include <vector>

namespace nimb::dsp
{

// All reverb state of one plug-in instance and the per-sample signal flow:
// dry pair -> predelay -> send filters -> era -> early reflections and late
// field -> early/late balance -> era -> tone -> width -> ducking -> mono fold
// -> mix, output trim and bypass.
class NimbEngine
{
public:
    // Read by the editor while the audio thread runs.
    Meters meters;
    LightFifo lightFifo;
    std::atomic<int> nonFiniteCount { 0 };

    NimbEngine();

    // Sizes every buffer; nothing allocates after this. Ends with resetState().
    void prepare (double sampleRate, int hostBlockSize);

    // Silences the feedback paths, reflections, predelay and filter states.
    void resetState() noexcept;

    // Processes one non-empty block in place. `right` is null for a
    // single-channel buffer, which then gets the folded wet signal.
    void process (const BlockParameters& params, float* left, float* right, int numSamples) noexcept;

    // The per-block control record of the network tanks.
    static FdnTank::Control makeTankControl (const BlockParameters& params, float freezeAmount) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    float getFreezeAmount() const noexcept { return freezeAmount; }

private:
    struct StereoPair
    {
        float left = 0.0f, right = 0.0f;
    };

    struct BlockLevels
    {
        float inPeak = 0.0f, outPeak = 0.0f;
        double inEnergy = 0.0, outEnergy = 0.0, wetEnergy = 0.0;
        int nonFinite = 0;
    };

    void setupWetPath (const BlockParameters& params) noexcept;
    void setupSendFilters (const BlockParameters& params) noexcept;
    void setupToneShelves (const BlockParameters& params) noexcept;
    void setupEra (const BlockParameters& params) noexcept;
    void setupOutputRamps (const BlockParameters& params) noexcept;

    float advanceFreeze (bool frozen) noexcept;
    void filterSend (float& left, float& right) noexcept;
    StereoPair processEarly (float left, float right) noexcept;
    StereoPair processLate (float left, float right, float inputGain) noexcept;
    StereoPair assembleWet (StereoPair early, StereoPair late, float duckGain, bool monoBuffer) noexcept;

    void publish (const BlockLevels& levels, int numSamples) noexcept;

    double sampleRate = 48000.0;
    int blockSize = 512;

    Predelay predelay;
    InputDiffusers diffusers;
    LateField late;
    Biquad lowCutL, lowCutR, highCutL, highCutR;
    Biquad lowToneL, lowToneR, highToneL, highToneR;
    EraFilter eraInput, eraOutput;
    bool eraOn = false;
    Ducker ducker;

    float freezeAmount = 0.0f;
    float freezeCoef = 1.0f;

    std::vector<float> lightScratch;
    LinearRamp mixRamp, widthRamp, outGainRamp, earlyGainRamp, lateGainRamp, bypassRamp;
};

} // namespace nimb::dsp

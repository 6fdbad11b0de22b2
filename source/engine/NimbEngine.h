#pragma once

#include "engine/primitives/Biquad.h"
#include "engine/primitives/DcBlocker.h"
#include "engine/primitives/GlidingBiquad.h"
#include "engine/BlockParameters.h"
#include "engine/wetpath/Ducker.h"
#include "engine/spaces/EarlyReflections.h"
#include "engine/wetpath/EraFilter.h"
#include "engine/wetpath/InputDiffusers.h"
#include "engine/LateField.h"
#include "engine/publishing/LightFifo.h"
#include "engine/primitives/LinearRamp.h"
#include "engine/publishing/MeanSquareWindow.h"
#include "engine/publishing/Meters.h"
#include "engine/publishing/TailWatch.h"
#include "engine/wetpath/Predelay.h"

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

    // The same without a step: the wet signal fades out over 5 ms first
    // (the dry signal plays on), then the state is silenced. For A/B
    // switches and restored sessions while audio runs. Does nothing when
    // the wet path holds nothing (only silence since the last reset, or
    // the wet path at rest).
    void fadeOutAndReset() noexcept;

    // Processes one non-empty block in place. `right` is null for a
    // single-channel buffer, which then gets the folded wet signal. The
    // settings are taken on the control clock only, so a block for which
    // readsParametersWithin() is false may pass the previous block's.
    void process (const BlockParameters& params, float* left, float* right, int numSamples) noexcept;

    // Whether a block of numSamples reaches a control step, where process()
    // reads its settings; tiny host blocks mostly do not, and their caller
    // can skip gathering the settings.
    bool readsParametersWithin (int numSamples) const noexcept { return samplesToControl < numSamples; }

    // The per-block control record of the network tanks.
    static TankControl makeTankControl (const BlockParameters& params, float freezeAmount) noexcept;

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

        void include (const BlockLevels& part) noexcept;
    };

    void setupWetPath (const BlockParameters& params, const TankControl& control) noexcept;
    void setupSendFilters (const BlockParameters& params) noexcept;
    void setupToneShelves (const BlockParameters& params) noexcept;
    void setupEra (const BlockParameters& params) noexcept;
    void setupOutputRamps (const BlockParameters& params) noexcept;
    void serveFadedReset() noexcept;
    // One control step: the settings reach every stage when they changed;
    // the tanks' solves and cleaning run on the clock whatever the settings.
    void runControl (const BlockParameters& params) noexcept;

    // The block runs stage by stage over chunks of at most kChunk samples;
    // every stage depends only on earlier stages of the same sample, so this
    // is the per-sample signal flow with each stage's loop kept tight.
    static constexpr int kChunk = 256;

    // Settings are taken and designs, tank updates and solves run every
    // control period of audio time (64 samples at 48 kHz, as long in
    // seconds at every rate), whatever the host's block size: a 1-sample
    // block pays for control once in 64 calls, a 4096-sample one 64 times.
    // A setting reaches the sound at most 1.3 ms after its block starts.
    static constexpr double kControlPeriodSeconds = 64.0 / 48000.0;
    static_assert (kChunk <= MultiTapLine::kMaxBlock, "the reflections run a chunk as one block");

    struct Scratch
    {
        float dryL[kChunk], dryR[kChunk];
        float duck[kChunk], inputGain[kChunk];
        float sendL[kChunk], sendR[kChunk];
        float diffusedL[kChunk], diffusedR[kChunk];
        float earlyL[kChunk], earlyR[kChunk];
        float lateL[kChunk], lateR[kChunk];
        float wetL[kChunk], wetR[kChunk];
        // The tail as the tank rings it, before the ducker: what the display measures.
        float tail[kChunk];
        // What entered the tank with it (the mid of the send after the predelay): what the
        // display holds the tail against.
        float tankFeed[kChunk];
    };

    void processChunk (float* left, float* right, int n, BlockLevels& levels) noexcept;
    // Returns true when every dry sample of the chunk is zero.
    bool readDry (const float* left, const float* right, int n, BlockLevels& levels) noexcept;
    bool wetPathHasEmptied (bool silentChunk, int n) noexcept;
    void restWetPath (float* left, float* right, int n) noexcept;
    void advanceFreezeRamp (bool frozen, int n) noexcept;
    void filterSend (int n) noexcept;
    void processEarly (int n) noexcept;
    void processLate (int n) noexcept;
    void assembleWet (int n, bool monoBuffer) noexcept;
    void publishLight (int n, BlockLevels& levels) noexcept;
    void publishRestingLight (int n) noexcept;
    float feedPeak (int n) const noexcept;
    double tailGlideSum() const noexcept;
    void writeOutput (float* left, float* right, int n, BlockLevels& levels) noexcept;
    void writeGlidingOutput (float* left, float* right, int n, BlockLevels& levels) noexcept;
    void writeSettledOutput (float* left, float* right, int n, BlockLevels& levels) noexcept;
    float advanceFreeze (bool frozen) noexcept;

    void publish (const BlockLevels& levels, int numSamples) noexcept;

    // The RMS meters' window: slots of this many control periods (10.7 ms),
    // MeanSquareWindow::kSlots of them, about 0.3 s in all at every rate.
    static constexpr int kMeterSlotPeriods = 8;

    double sampleRate = 48000.0;
    int blockSize = 512;
    int controlPeriod = 32;
    int samplesToControl = 0;
    bool freezeRequested = false; // FREEZE as of the latest control step
    BlockParameters configured;
    bool configuredValid = false;
    // Peaks of tiny blocks, gathered until a control period has passed.
    float unpublishedInPeak = 0.0f, unpublishedOutPeak = 0.0f;
    int unpublishedSamples = 0;
    MeanSquareWindow inWindow, outWindow, wetWindow;

    Predelay predelay;
    EarlyReflections reflections;
    InputDiffusers diffusers;
    LateField late;
    GlidingBiquad lowCutL, lowCutR, highCutL, highCutR;
    GlidingBiquad lowToneL, lowToneR, highToneL, highToneR;
    EraFilter eraInput, eraOutput;
    // Nothing in the tails blocks DC; the wet path must not pass it on.
    DcBlocker wetDcL, wetDcR;
    Ducker ducker;

    float freezeAmount = 0.0f;
    float freezeCoef = 1.0f;

    // Silence: once the dry input has been zero for longer than anything in
    // the wet path can remember and the late field sleeps, the wet path
    // stops running until the input returns.
    int silentRun = 0;
    int wetSettleSamples = 0;
    bool wetAtRest = false;
    // Whether anything but silence has come in since the last reset: until
    // then the wet path holds nothing a reset could clear.
    bool heardSinceReset = false;

    Scratch scratch;
    TailWatch tailWatch;
    LinearRamp mixRamp, widthRamp, outGainRamp, earlyGainRamp, lateGainRamp, bypassRamp;
    // Set by prepare: the first block's settings are where the ramps start,
    // not somewhere they glide to from zero.
    bool rampsStartAtTargets = true;
    LinearRamp resetFadeRamp;
    bool resetAfterFade = false;

    void forEachFilter (void (*action) (GlidingBiquad&)) noexcept;
};

} // namespace nimb::dsp

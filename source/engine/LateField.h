#pragma once

#include "engine/spaces/FdnTank.h"
#include "engine/spaces/SpaceIndex.h"
#include "engine/spaces/NonlinEngine.h"
#include "engine/spaces/PlateTank.h"

#include <algorithm>

namespace nimb::dsp
{

// The reverb tail of the current space and the crossfades between spaces. The
// network spaces run on two tanks so that a new space can fade in on one while
// the old tail fades out on the other; the plate and the multitap have their
// own levels. A field whose level has reached zero costs nothing, and neither
// does one that has heard only silence and fallen below audibility: it is
// cleared and skipped until its input returns.
class LateField
{
public:
    static constexpr int plateSpace = spaces::plate;
    static constexpr int nonlinSpace = spaces::nonlin;

    // Allocates. processBlock() runs at most samplesPerBlock samples at a time.
    void prepare (double sampleRate, int samplesPerBlock);

    // Silences every field: both network tails, the plate and the multitap.
    // Each zeroes only what its reads can still reach, so the cost stays
    // bounded at any rate.
    void clearTanks() noexcept;

    // Block setup: follows a space change and configures the fields that
    // sound. decaySeconds is the DECAY setting, which sets the multitap's
    // window. While the wet path rests (silent input, every field quiet) a
    // space change takes effect at once instead of crossfading.
    void setupBlock (int space, const TankControl& control, float decaySeconds, bool wetPathAtRest = false) noexcept;

    struct BlockInput
    {
        const float* diffusedL; // the tank input
        const float* diffusedR;
        const float* filteredL; // the send-filtered pair for the plate and the multitap
        const float* filteredR;
        const float* inputGain; // 1 - freeze, per sample
    };

    // Overwrites `outL`/`outR` with the late field of n samples.
    void processBlock (const BlockInput& in, float* outL, float* outR, int n) noexcept;

    // True when no field can make a sound before its input returns.
    bool isSilent() const noexcept;
    // Stands in for processBlock on silent input while isSilent(): only the
    // crossfade levels and the fields' clocks move.
    void skipSilentBlock (int n) noexcept;

    int getCurrentSpace() const noexcept { return currentSpace; }
    const FdnTank& tank (int index) const noexcept { return tanks[index].tank; }
    const PlateTank& plateTank() const noexcept { return plate.engine; }

private:
    static constexpr float silentLevel = 0.0001f;

    struct Voice
    {
        float level = 0.0f, target = 0.0f;
        bool asleep = false;
        int quietSamples = 0;

        bool isIdle() const noexcept { return level < silentLevel && target < 0.5f; }
        // Every voice that runs is updated first: a tank relies on its update
        // to clean the history its reads will reach.
        bool needsUpdate() const noexcept { return ! isIdle(); }
        bool isQuiet() const noexcept { return isIdle() || asleep; }
        NIMB_INLINE_IN_CLONES float advance (float increment) noexcept
        {
            level = target > level ? std::min (target, level + increment) : std::max (target, level - increment);
            return level;
        }
        void advanceBy (float increment, int steps) noexcept;
        void wake() noexcept
        {
            asleep = false;
            quietSamples = 0;
        }
    };

    // A skipped field still keeps time (advanceClocks): its modulation must
    // stand where it would have, however long it slept.
    struct TankVoice : Voice
    {
        FdnTank tank;
        int space = 0;

        void advanceClocks (int n) noexcept { tank.advanceClocks (n); }
    };

    struct PlateVoice : Voice
    {
        PlateTank engine;

        void advanceClocks (int n) noexcept { engine.advanceClocks (n); }
    };

    struct NonlinVoice : Voice
    {
        NonlinEngine engine;

        // Nothing in the multitap moves with time alone.
        void advanceClocks (int) noexcept {}
    };

    // The peaks a field's block took in and gave out, for the sleep decision.
    struct Activity
    {
        float inputPeak = 0.0f, outputPeak = 0.0f;
    };

    static Activity runTank (TankVoice& voice, const BlockInput& in, float* outL, float* outR, int n,
                             float increment) noexcept;
    static Activity runPlate (PlateVoice& voice, const BlockInput& in, float* outL, float* outR, int n,
                              float increment) noexcept;
    static Activity runNonlin (NonlinVoice& voice, const BlockInput& in, float* outL, float* outR, int n,
                               float increment) noexcept;
    template <typename FieldVoice, typename Run, typename Clear>
    void runField (FieldVoice& voice, const BlockInput& in, float* outL, float* outR, int n, int sleepAfter,
                   Run&& run, Clear&& clear) noexcept;
    static bool blockIsSilent (const BlockInput& in, int n) noexcept;

    void switchTo (int space) noexcept;
    void loadTank (int tank, int space) noexcept;
    void loadPendingTankOnceSilent() noexcept;
    void settleLevels() noexcept;
    void resetBookkeeping() noexcept;

    TankVoice tanks[2];
    PlateVoice plate;
    NonlinVoice nonlin;
    int activeTank = 0;
    int currentSpace = 0;
    int pendingSpace = -1; // a network space waiting for its tank to fall silent
    // Set when the fields are cleared, until anything but silence comes in:
    // a space switch then has no tail to fade out and no reason to fade in.
    bool untouchedSinceClear = true;
    float levelIncrement = 1.0f / 5760.0f;
    int sleepAfterSamples = 48000;
    int nonlinSleepAfterSamples = 120000;
    TankControl lastControl;
    float lastDecaySeconds = 2.0f;
};

} // namespace nimb::dsp

#pragma once

#include "engine/FdnTank.h"

#include <algorithm>

namespace nimb::dsp
{

// The reverb tail of the current space and the crossfades between spaces. The
// network spaces run on two tanks so that a new space can fade in on one while
// the old tail fades out on the other; the plate and the multitap have their
// own levels. A field whose level has reached zero costs nothing.
class LateField
{
public:
    struct Pair
    {
        float left = 0.0f, right = 0.0f;
    };

    static constexpr int plateSpace = 2;
    static constexpr int nonlinSpace = 6;

    void prepare (double sampleRate);

    // Silences both network tails; the plate and the multitap play on.
    void clearTanks() noexcept;

    // Block setup: follows a space change and configures the fields that sound.
    void setupBlock (int space, const FdnTank::Control& control) noexcept;

    struct BlockInput
    {
        const float* diffusedL; // the tank input
        const float* diffusedR;
        const float* filteredL; // the send-filtered pair for the plate and the multitap
        const float* filteredR;
        const float* inputGain; // 1 - freeze, per sample
    };

    // Adds nothing to and overwrites `outL`/`outR` with the late field of n samples.
    void processBlock (const BlockInput& in, float* outL, float* outR, int n) noexcept;

    // A tank that has heard only silence and fallen below audibility is
    // cleared and skipped until its input returns.
    bool tankIsAsleep (int tank) const noexcept { return tanks[tank].asleep; }

    // True when no field can make a sound before its input returns.
    bool isSilent() const noexcept;
    // Stands in for processBlock on silent input while isSilent(): only the
    // crossfade levels move.
    void skipSilentBlock (int n) noexcept;

    int getCurrentSpace() const noexcept { return currentSpace; }

private:
    static constexpr float silentLevel = 0.0001f;

    struct Voice
    {
        float level = 0.0f, target = 0.0f;

        bool isIdle() const noexcept { return level < silentLevel && target < 0.5f; }
        bool needsUpdate() const noexcept { return level > silentLevel || target > 0.0f; }
        NIMB_INLINE_IN_CLONES float advance (float increment) noexcept
        {
            level = target > level ? std::min (target, level + increment) : std::max (target, level - increment);
            return level;
        }
        void advanceBy (float increment, int steps) noexcept;
    };

    struct TankVoice : Voice
    {
        FdnTank tank;
        int space = 0;
        bool asleep = false;
        int quietSamples = 0;
    };

    // What one tank's block left behind, for the sleep decision.
    struct TankActivity
    {
        float inputPeak = 0.0f, outputPeak = 0.0f;
    };

    static TankActivity runTank (TankVoice& voice, const BlockInput& in, float* outL, float* outR, int n,
                                 float increment) noexcept;
    void updateSleep (TankVoice& voice, const TankActivity& activity, int n) noexcept;
    static bool blockIsSilent (const BlockInput& in, int n) noexcept;

    void switchTo (int space) noexcept;
    void loadTank (int tank, int space) noexcept;
    void loadPendingTankOnceSilent() noexcept;
    void resetBookkeeping() noexcept;

    TankVoice tanks[2];
    Voice plate, nonlin;
    int activeTank = 0;
    int currentSpace = 0;
    int pendingSpace = -1; // a network space waiting for its tank to fall silent
    float levelIncrement = 1.0f / 5760.0f;
    int sleepAfterSamples = 48000;
    FdnTank::Control lastControl;
};

} // namespace nimb::dsp

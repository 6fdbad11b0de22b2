#pragma once

#include "engine/FdnTank.h"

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

    // diffused: the tank input (already scaled by the freeze input gain);
    // filtered: the send-filtered pair for the plate and the multitap.
    Pair process (float diffusedL, float diffusedR, float filteredL, float filteredR, float inputGain) noexcept;

    int getCurrentSpace() const noexcept { return currentSpace; }

private:
    static constexpr float silentLevel = 0.0001f;

    struct Voice
    {
        float level = 0.0f, target = 0.0f;

        bool isIdle() const noexcept { return level < silentLevel && target < 0.5f; }
        bool needsUpdate() const noexcept { return level > silentLevel || target > 0.0f; }
        float advance (float increment) noexcept;
    };

    struct TankVoice : Voice
    {
        FdnTank tank;
        int space = 0;
    };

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
};

} // namespace nimb::dsp

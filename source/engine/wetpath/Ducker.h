#pragma once

namespace nimb::dsp
{

// Lowers the wet signal while the dry input is loud, so the tail stays out of
// the way of the performance.
class Ducker
{
public:
    void configure (float amountPercent, float attackMs, float releaseMs, double sampleRate) noexcept;
    void clearState() noexcept { envelope = 0.0f; }

    // Follows the dry pair and returns the wet gain for this sample.
    float process (float dryLeft, float dryRight) noexcept;

    // The wet gain for every sample of a block.
    void processBlock (const float* dryLeft, const float* dryRight, float* gain, int n) noexcept;
    // The envelope after n samples of silent input.
    void followSilence (int n) noexcept;
    // The reduction in dB that the current envelope asks for (0 or positive).
    float reductionDb() const noexcept;

private:
    float envelope = 0.0f;
    float attackCoef = 1.0f;
    float releaseCoef = 1.0f;
    // DUCK glides per sample towards the block's setting: switched per block
    // it would step the wet level by up to 24 dB in one sample. The glide is
    // two one-poles in a row (2.5 ms each), so it also leaves without a kink:
    // a single one-pole starts at its steepest, a corner the wet signal
    // carries at 192 kHz as a step twice the size of its own largest.
    float depthDb = 0.0f, depthHalfwayDb = 0.0f, targetDepthDb = 0.0f;
    float depthGlide = 1.0f;
    bool configured = false;
};

} // namespace nimb::dsp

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
    float depthDb = 0.0f;
};

} // namespace nimb::dsp

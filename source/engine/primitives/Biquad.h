#pragma once

namespace nimb::dsp
{

// Biquad in transposed direct form II, coefficients normalised by a0.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void processBlock (float* x, int n) noexcept
    {
        // A pass-through filter at rest changes nothing; skipping it keeps
        // switched-off filters free.
        if (isIdleIdentity())
            return;
        float s1 = z1, s2 = z2;
        for (int i = 0; i < n; ++i)
        {
            const float in = x[i];
            const float y = b0 * in + s1;
            s1 = b1 * in - a1 * y + s2;
            s2 = b2 * in - a2 * y;
            x[i] = y;
        }
        z1 = s1;
        z2 = s2;
    }

    bool isIdleIdentity() const noexcept
    {
        return b0 == 1.0f && b1 == 0.0f && b2 == 0.0f && a1 == 0.0f && a2 == 0.0f && z1 == 0.0f && z2 == 0.0f;
    }

    void clearState() noexcept { z1 = z2 = 0.0f; }

    void makePassThrough() noexcept
    {
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
    }

    // Audio-EQ cookbook designs; frequencies are clamped by the caller.
    void setHighPass (double frequency, double sampleRate) noexcept;
    void setLowPass (double frequency, double sampleRate) noexcept;
    void setLowShelf (double frequency, double sampleRate, float gainDb) noexcept;
    void setHighShelf (double frequency, double sampleRate, float gainDb) noexcept;

private:
    void setNormalised (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept;
};

} // namespace nimb::dsp

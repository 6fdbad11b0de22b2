#pragma once

namespace nimb::dsp
{

// Bandwidth limit of the era character: two cascaded one-pole low-passes per
// channel of a stereo pair.
class EraFilter
{
public:
    void setCutoff (double frequency, double sampleRate) noexcept;
    void clearState() noexcept { l1 = l2 = r1 = r2 = 0.0f; }

    void process (float& left, float& right) noexcept
    {
        l1 += c * (left - l1);
        l2 += c * (l1 - l2);
        r1 += c * (right - r1);
        r2 += c * (r1 - r2);
        left = l2;
        right = r2;
    }

    void processBlock (float* left, float* right, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            process (left[i], right[i]);
    }

private:
    float c = 1.0f;
    float l1 = 0.0f, l2 = 0.0f, r1 = 0.0f, r2 = 0.0f;
};

} // namespace nimb::dsp

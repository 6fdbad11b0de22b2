#pragma once

namespace nimb::dsp
{

// Bandwidth limit of the era character: two cascaded one-pole low-passes per
// channel of a stereo pair. A coefficient of 1 passes the signal unchanged,
// which is how "modern" (no limit) sounds; the coefficient glides per sample
// towards each block's target, so switching the era never steps the signal.
class EraFilter
{
public:
    void prepare (double sampleRate) noexcept;
    // cutoff <= 0 opens the filter completely.
    void setTarget (double cutoffHz) noexcept;
    void clearState() noexcept { l1 = l2 = r1 = r2 = 0.0f; }

    void processBlock (float* left, float* right, int n) noexcept
    {
        // Fully open and settled: nothing to do. The states then follow
        // the input, so opening later starts without a step.
        if (c == 1.0f && target == 1.0f)
        {
            if (n > 0)
            {
                l1 = l2 = left[n - 1];
                r1 = r2 = right[n - 1];
            }
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            c += (target - c) * glide;
            c = c > 0.99999f && target == 1.0f ? 1.0f : c;
            l1 += c * (left[i] - l1);
            l2 += c * (l1 - l2);
            r1 += c * (right[i] - r1);
            r2 += c * (r1 - r2);
            left[i] = l2;
            right[i] = r2;
        }
    }

private:
    double rate = 48000.0;
    float c = 1.0f, target = 1.0f, glide = 1.0f;
    float l1 = 0.0f, l2 = 0.0f, r1 = 0.0f, r2 = 0.0f;
};

} // namespace nimb::dsp

#pragma once

#include <cmath>

namespace nimb::dsp
{

// Keeps DC and subsonic rumble out of a signal: a second-order Butterworth
// high-pass at 12 Hz (-0.1 dB at 45 Hz), designed in double and run in
// float. Its numerator sums to exactly zero, so a constant input dies away
// completely whatever rounding the coefficients took.
class DcBlocker
{
public:
    static constexpr double kCornerHz = 12.0;

    void prepare (double sampleRate) noexcept
    {
        const double w = 2.0 * 3.14159265358979323846 * kCornerHz / sampleRate;
        const double alpha = std::sin (w) / std::sqrt (2.0);
        const double a0 = 1.0 + alpha;
        gain = static_cast<float> ((1.0 + std::cos (w)) * 0.5 / a0);
        a1 = static_cast<float> (-2.0 * std::cos (w) / a0);
        a2 = static_cast<float> ((1.0 - alpha) / a0);
        clear();
    }

    void clear() noexcept { z1 = z2 = 0.0f; }

    void processBlock (float* x, int n) noexcept
    {
        // Numerator gain x (1, -2, 1): exact zeros at DC.
        float s1 = z1, s2 = z2;
        for (int i = 0; i < n; ++i)
        {
            const float in = gain * x[i];
            const float y = in + s1;
            s1 = -2.0f * in - a1 * y + s2;
            s2 = in - a2 * y;
            x[i] = y;
        }
        z1 = std::abs (s1) < 1e-20f ? 0.0f : s1;
        z2 = std::abs (s2) < 1e-20f ? 0.0f : s2;
    }

private:
    float gain = 1.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;
};

} // namespace nimb::dsp

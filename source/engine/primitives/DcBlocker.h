#pragma once

#include <cmath>

namespace nimb::dsp
{

// Keeps DC and subsonic rumble out of a signal: a second-order Butterworth
// high-pass at 12 Hz (-0.1 dB at 45 Hz). Its numerator sums to exactly zero,
// so a constant input dies away completely whatever rounding the
// coefficients took. It runs in double: its poles sit so close to z = 1
// (ever closer at higher rates) that float rounding of its state, amplified
// by about 1 / omega^2, would add a low rumble at 192 kHz some 50 dB under
// the signal, which a low band decaying faster than the rest runs into.
class DcBlocker
{
public:
    static constexpr double kCornerHz = 12.0;

    void prepare (double sampleRate) noexcept
    {
        const double w = 2.0 * 3.14159265358979323846 * kCornerHz / sampleRate;
        const double alpha = std::sin (w) / std::sqrt (2.0);
        const double a0 = 1.0 + alpha;
        gain = (1.0 + std::cos (w)) * 0.5 / a0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
        clear();
    }

    void clear() noexcept { z1 = z2 = 0.0; }

    // Two channels with the same design, as the two lanes of one vector:
    // each sample waits on the one before it, so the two recursions share
    // their instructions.
    static void processPair (DcBlocker& left, DcBlocker& right, float* l, float* r, int n) noexcept
    {
        typedef double D2 __attribute__ ((vector_size (16)));
        const D2 gain { left.gain, right.gain }, a1 { left.a1, right.a1 }, a2 { left.a2, right.a2 };
        D2 s1 { left.z1, right.z1 }, s2 { left.z2, right.z2 };
        for (int i = 0; i < n; ++i)
        {
            // Numerator gain x (1, -2, 1): exact zeros at DC.
            const D2 in = gain * D2 { l[i], r[i] };
            const D2 y = in + s1;
            s1 = -2.0 * in - a1 * y + s2;
            s2 = in - a2 * y;
            l[i] = static_cast<float> (y[0]);
            r[i] = static_cast<float> (y[1]);
        }
        left.keep (s1[0], s2[0]);
        right.keep (s1[1], s2[1]);
    }

private:
    void keep (double s1, double s2) noexcept
    {
        z1 = std::abs (s1) < 1e-30 ? 0.0 : s1;
        z2 = std::abs (s2) < 1e-30 ? 0.0 : s2;
    }

    double gain = 1.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};

} // namespace nimb::dsp

#pragma once

#include "engine/decay/ShelfCascade.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace nimb::dsp::testing
{

// Evaluates the coefficients a cascade actually applies, independently of the
// cascade's own analysis: the squared magnitude is computed in double from
// the float sections at every frequency of a dense grid.
class CascadeProbe
{
public:
    // Log-spaced from 0.5 Hz and linear across the band so that both the
    // bass shelves and the top octave are densely covered; sorted by s.
    CascadeProbe (double sampleRate, int logPoints = 8000, int linearPoints = 4000)
    {
        const double pi = 3.14159265358979323846;
        const double nyquist = 0.5 * sampleRate;
        std::vector<double> omegas { 0.0, pi };
        for (int i = 0; i < logPoints; ++i)
            omegas.push_back (2.0 * pi * 0.5 * std::pow (nyquist / 0.5, i / (logPoints - 1.0)) / sampleRate);
        for (int i = 1; i < linearPoints; ++i)
            omegas.push_back (pi * i / linearPoints);
        std::sort (omegas.begin(), omegas.end());

        for (double w : omegas)
        {
            cosW.push_back (std::cos (w));
            sinW.push_back (std::sin (w));
            cos2W.push_back (std::cos (2.0 * w));
            sin2W.push_back (std::sin (2.0 * w));
            const double h = std::sin (0.5 * w);
            s.push_back (2.0 * h * h);
        }
    }

    size_t size() const { return s.size(); }

    // Squared magnitude at every grid point, overall gain included.
    void power (const ShelfCascade<6>& cascade, std::vector<double>& out) const
    {
        out.assign (s.size(), 1.0);
        for (int e = 0; e < ShelfCascade<6>::kMostSections; ++e)
        {
            const auto& c = cascade.section (e);
            const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
            // Real and imaginary parts first: near DC the denominator of a
            // low shelf is tiny, and squaring before cancelling would lose
            // most of its digits.
            for (size_t i = 0; i < s.size(); ++i)
            {
                const double numRe = b0 + b1 * cosW[i] + b2 * cos2W[i];
                const double numIm = b1 * sinW[i] + b2 * sin2W[i];
                const double denRe = 1.0 + a1 * cosW[i] + a2 * cos2W[i];
                const double denIm = a1 * sinW[i] + a2 * sin2W[i];
                out[i] *= (numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm);
            }
        }
        const double g = cascade.overallLinearGain();
        for (auto& p : out)
            p *= g * g;
    }

    double maxDb (const ShelfCascade<6>& cascade) const
    {
        std::vector<double> p;
        power (cascade, p);
        return toDb (*std::max_element (p.begin(), p.end()));
    }

    // Largest value of `p` over grid points with sa <= s <= sb.
    double maxDbBetween (const std::vector<double>& p, double sa, double sb) const
    {
        const auto first = std::lower_bound (s.begin(), s.end(), sa) - s.begin();
        const auto last = std::upper_bound (s.begin(), s.end(), sb) - s.begin();
        double largest = 0.0;
        for (auto i = first; i < last; ++i)
            largest = std::max (largest, p[static_cast<size_t> (i)]);
        return toDb (largest);
    }

    // Squared magnitude at one angular frequency, straight from the transfer function.
    static double powerAt (const ShelfCascade<6>& cascade, double omega)
    {
        const std::complex<double> z1 = std::polar (1.0, -omega), z2 = z1 * z1;
        const double g = cascade.overallLinearGain();
        double power = g * g;
        for (int e = 0; e < ShelfCascade<6>::kMostSections; ++e)
        {
            const auto& c = cascade.section (e);
            const std::complex<double> num = static_cast<double> (c.b0) + static_cast<double> (c.b1) * z1 + static_cast<double> (c.b2) * z2;
            const std::complex<double> den = 1.0 + static_cast<double> (c.a1) * z1 + static_cast<double> (c.a2) * z2;
            power *= std::norm (num / den);
        }
        return power;
    }

    static double toDb (double power) { return 10.0 * std::log10 (std::max (power, 1e-300)); }

private:
    std::vector<double> cosW, sinW, cos2W, sin2W, s;
};

} // namespace nimb::dsp::testing

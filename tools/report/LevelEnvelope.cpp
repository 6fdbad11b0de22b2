/*
 * Turns a response into its mean power in dB over short sliding windows, then finds where that
 * level peaks and the last window still within a given range of the peak; both queries give
 * nullopt on an empty envelope.
 */
#include "LevelEnvelope.h"

#include <algorithm>
#include <cmath>

namespace nimb::report
{

LevelEnvelope LevelEnvelope::of (const std::vector<float>& signal, double sampleRate)
{
    // At 48 kHz a window is 240 samples and the hop 48; both are at least one sample at any rate,
    // and a signal shorter than one window gives no points.
    const auto length = std::max<std::size_t> (1, static_cast<std::size_t> (std::lround (0.005 * sampleRate)));
    const auto hop = std::max<std::size_t> (1, static_cast<std::size_t> (std::lround (0.001 * sampleRate)));
    LevelEnvelope envelope;
    for (std::size_t start = 0; start + length <= signal.size(); start += hop)
    {
        double energy = 0.0;
        for (std::size_t i = start; i < start + length; ++i)
            energy += static_cast<double> (signal[i]) * signal[i];
        // The tiny offset keeps silence finite (-300 dB) instead of taking the log of zero.
        envelope.db.push_back (10.0 * std::log10 (energy / static_cast<double> (length) + 1e-30));
        envelope.seconds.push_back ((static_cast<double> (start) + 0.5 * static_cast<double> (length)) / sampleRate);
    }
    return envelope;
}

std::optional<double> LevelEnvelope::loudestSeconds() const
{
    if (db.empty())
        return std::nullopt;
    return seconds[(std::size_t) (std::max_element (db.begin(), db.end()) - db.begin())];
}

std::optional<double> LevelEnvelope::lastWithin (double rangeDb) const
{
    if (db.empty())
        return std::nullopt;
    const double floor = *std::max_element (db.begin(), db.end()) - rangeDb;
    // Scanning backward finds the last window above the floor: with a -10 dB peak and a 60 dB
    // range, the last one above -70 dB.
    for (std::size_t i = db.size(); i-- > 0;)
        if (db[i] > floor)
            return seconds[i];
    return std::nullopt;
}

} // namespace nimb::report

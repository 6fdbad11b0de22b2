#pragma once

#include <array>

namespace nimb::dsp
{

// The mean square of a signal over a fixed stretch of its latest samples,
// whatever the host's block size and however rarely anybody reads it. The
// stretch is a ring of slots of equal length; a slot keeps the energy and
// the number of samples it gathered, so the mean is exact over the samples
// it covers: the newest slot, still filling, and the full ones before it.
class MeanSquareWindow
{
public:
    static constexpr int kSlots = 29;

    // Empties the window; every slot will gather slotSamples samples.
    void setSlotLength (int slotSamples) noexcept
    {
        slotLength = slotSamples > 0 ? slotSamples : 1;
        clear();
    }

    void clear() noexcept
    {
        energy.fill (0.0);
        count.fill (0);
        current = 0;
    }

    // A run's sum of squares. A run that starts on a slot boundary and is no
    // longer than a slot stays in one slot; longer runs fill the current one.
    void add (double sumOfSquares, int samples) noexcept
    {
        energy[static_cast<std::size_t> (current)] += sumOfSquares;
        count[static_cast<std::size_t> (current)] += samples;
        if (count[static_cast<std::size_t> (current)] < slotLength)
            return;

        current = (current + 1) % kSlots;
        energy[static_cast<std::size_t> (current)] = 0.0;
        count[static_cast<std::size_t> (current)] = 0;
    }

    // 0 while the window holds no samples.
    double meanSquare() const noexcept
    {
        double sum = 0.0;
        long long samples = 0;
        for (int slot = 0; slot < kSlots; ++slot)
        {
            sum += energy[static_cast<std::size_t> (slot)];
            samples += count[static_cast<std::size_t> (slot)];
        }
        return samples > 0 ? sum / static_cast<double> (samples) : 0.0;
    }

private:
    std::array<double, kSlots> energy {};
    std::array<int, kSlots> count {};
    int current = 0;
    int slotLength = 1;
};

} // namespace nimb::dsp

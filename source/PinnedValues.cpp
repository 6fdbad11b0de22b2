#include "PinnedValues.h"

#include "ParameterValues.h"

namespace nimb
{
namespace
{
// Echoes settle on a value that survives them within a few steps (at most 22
// over the whole parameter set); the bound only guards against a range whose
// conversions would cycle.
constexpr int mostEchoes = 64;

bool holdsAnEchoOf (const juce::RangedAudioParameter& parameter, float held, float now)
{
    for (int echo = 0; echo <= mostEchoes; ++echo)
    {
        if (now == held)
            return true;
        const float next = echoedValue (parameter, held);
        if (next == held)
            return false;
        held = next;
    }
    return false;
}
} // namespace

void PinnedValues::pin (std::size_t index, const juce::RangedAudioParameter& parameter, float meant)
{
    if (index < pins.size())
        pins[index] = { true, meant, plainValueOf (parameter) };
}

float PinnedValues::read (std::size_t index, const juce::RangedAudioParameter& parameter, float unpinned) const
{
    if (index >= pins.size() || ! pins[index].isSet)
        return unpinned;
    const auto& pinned = pins[index];
    return holdsAnEchoOf (parameter, pinned.held, plainValueOf (parameter)) ? pinned.meant : unpinned;
}

} // namespace nimb

#include "PresetBaseline.h"

#include <cmath>

namespace nimb
{
namespace
{
// A value read back through a parameter's range can land a float step away
// from the one set; anything a control or a host sets moves it much further.
constexpr float largestUnchangedStep = 1.0e-6f;
} // namespace

PresetBaseline::PresetBaseline (juce::AudioProcessorValueTreeState& tree)
{
    for (auto* parameter : tree.processor.getParameters())
    {
        if (parameters.size() == std::tuple_size_v<Values>)
            break;

        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
        {
            if (ranged->getParameterID() == param::mix)
                mixIndex = static_cast<int> (parameters.size());
            if (ranged->getParameterID() == param::bypass)
                bypassIndex = static_cast<int> (parameters.size());
        }

        parameters.push_back (parameter);
    }

    jassert (parameters.size() == std::tuple_size_v<Values>);
}

PresetBaseline::Values PresetBaseline::read() const noexcept
{
    Values values {};
    for (std::size_t i = 0; i < parameters.size(); ++i)
        values[i] = parameters[i]->getValue();
    return values;
}

bool PresetBaseline::hasMoved (const Values& baseline, const Values& now, bool mixLocked) const noexcept
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        const auto index = static_cast<int> (i);
        if (index == bypassIndex || (mixLocked && index == mixIndex))
            continue;
        if (std::abs (baseline[i] - now[i]) > largestUnchangedStep)
            return true;
    }
    return false;
}

} // namespace nimb

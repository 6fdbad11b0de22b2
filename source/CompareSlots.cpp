#include "CompareSlots.h"

#include "Parameters.h"

#include <cmath>

namespace nimb
{
namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// The parameter's value in its own units, as exactly as the parameter keeps it.
float plainValueOf (const juce::RangedAudioParameter& parameter)
{
    if (const auto* floating = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floating->get();
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return static_cast<float> (choice->getIndex());
    if (const auto* toggle = dynamic_cast<const juce::AudioParameterBool*> (&parameter))
        return toggle->get() ? 1.0f : 0.0f;
    return parameter.convertFrom0to1 (parameter.getValue());
}

// The normalised value whose plain value is exactly `plain`: its own
// normalised form when that survives the trip, else the nearest float within
// eight steps that does (a skewed range can miss by a rounding step).
float normalisedReadingBackAs (const juce::RangedAudioParameter& parameter, float plain)
{
    const float normalised = juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (plain));
    if (parameter.convertFrom0to1 (normalised) == plain)
        return normalised;

    float up = normalised, down = normalised;
    for (int step = 0; step < 8; ++step)
    {
        up = std::nextafter (up, 1.0f);
        if (parameter.convertFrom0to1 (up) == plain)
            return up;
        down = std::nextafter (down, 0.0f);
        if (parameter.convertFrom0to1 (down) == plain)
            return down;
    }
    return normalised;
}
} // namespace

CompareSlots::CompareSlots (juce::AudioProcessorValueTreeState& tree)
{
    const auto layout = tree.copyState();
    setType = layout.getType();

    for (const auto& child : layout)
    {
        childType = child.getType();
        const auto id = child.getProperty (idProperty).toString();
        if (auto* parameter = tree.getParameter (id))
        {
            if (id == param::mix)
                mixIndex = static_cast<int> (parameters.size());
            parameters.push_back ({ id, parameter });
        }
    }

    slotA = liveState();
    slotB = slotA.createCopy();
}

juce::ValueTree CompareSlots::liveState() const
{
    juce::ValueTree state (setType);
    for (const auto& live : parameters)
        state.appendChild (juce::ValueTree (childType, { { idProperty, live.id }, { valueProperty, plainValueOf (*live.parameter) } }),
                           nullptr);
    return state;
}

void CompareSlots::setLive (const juce::ValueTree& slot, const float* heldMix)
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        auto& parameter = *parameters[i].parameter;
        float plain = parameter.convertFrom0to1 (parameter.getDefaultValue());

        const auto stored = slot.getChildWithProperty (idProperty, parameters[i].id);
        if (stored.isValid() && stored.hasProperty (valueProperty))
            plain = static_cast<float> (stored.getProperty (valueProperty));
        if (heldMix != nullptr && static_cast<int> (i) == mixIndex)
            plain = *heldMix;

        // setValue tells no one: the caller announces once the lock is released.
        parameter.setValue (normalisedReadingBackAs (parameter, plain));
    }
}

void CompareSlots::announce()
{
    for (const auto& live : parameters)
        live.parameter->sendValueChangedMessageToListeners (live.parameter->getValue());
}

bool CompareSlots::setActive (bool useB)
{
    const juce::ScopedLock hold (slotLock);
    const bool wasB = isUsingB();
    if (useB == wasB)
        return false;

    storedSlot (wasB) = liveState();
    usingB.store (useB, std::memory_order_release);

    if (isMixLocked() && mixIndex >= 0)
    {
        const float heldMix = plainValueOf (*parameters[static_cast<std::size_t> (mixIndex)].parameter);
        setLive (storedSlot (useB), &heldMix);
    }
    else
    {
        setLive (storedSlot (useB));
    }
    return true;
}

void CompareSlots::copyToOther()
{
    const juce::ScopedLock hold (slotLock);
    storedSlot (! isUsingB()) = liveState();
}

CompareSlots::Contents CompareSlots::capture()
{
    const juce::ScopedLock hold (slotLock);
    Contents contents;
    contents.usingB = isUsingB();
    contents.mixLock = isMixLocked();

    auto live = liveState();
    auto stored = storedSlot (! contents.usingB).createCopy();
    contents.slotA = contents.usingB ? stored : live;
    contents.slotB = contents.usingB ? live : stored;
    return contents;
}

void CompareSlots::restore (const Contents& contents)
{
    const juce::ScopedLock hold (slotLock);
    slotA = contents.slotA.createCopy();
    slotB = contents.slotB.createCopy();
    usingB.store (contents.usingB, std::memory_order_release);
    mixLock.store (contents.mixLock, std::memory_order_release);
    setLive (storedSlot (contents.usingB));
}

void CompareSlots::restoreSingle (const juce::ValueTree& parameterSet)
{
    const juce::ScopedLock hold (slotLock);
    setLive (parameterSet);
    slotA = liveState();
    slotB = slotA.createCopy();
    usingB.store (false, std::memory_order_release);
}

} // namespace nimb

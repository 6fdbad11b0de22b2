/*
 * Keeps two parameter sets, A and B, over one parameter tree: the active set is the live
 * parameters themselves and only the inactive one is held as a stored tree. Each switch, copy,
 * capture and restore takes slotLock and writes values through setLive, which sets them silently
 * and pins them, leaving notification to announce() once the lock is released.
 */
#include "CompareSlots.h"

#include "ParameterValues.h"
#include "Parameters.h"

namespace nimb
{
namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

} // namespace

// pins gets one place per child of the state, which can be more than the parameters kept below,
// because children whose id names no parameter are skipped.
CompareSlots::CompareSlots (juce::AudioProcessorValueTreeState& tree) : pins (tree.copyState().getNumChildren())
{
    const auto layout = tree.copyState();
    setType = layout.getType();

    for (const auto& child : layout)
    {
        // childType ends as the type of the last child, and liveState gives every child it builds
        // that one type.
        childType = child.getType();
        const auto id = child.getProperty (idProperty).toString();
        if (auto* parameter = tree.getParameter (id))
        {
            // mixIndex stays -1 when no MIX parameter is found, and setActive then ignores the MIX
            // lock.
            if (id == param::mix)
                mixIndex = static_cast<int> (parameters.size());
            parameters.push_back ({ id, parameter });
        }
    }

    // The defaults are the first values set on purpose: a host sending them back
    // must not move what a fresh instance saves.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        pins.pin (i, *parameters[i].parameter, plainValueOf (*parameters[i].parameter));

    slotA = liveState();
    // createCopy makes B a tree of its own; plain assignment would make both slots share one tree.
    slotB = slotA.createCopy();
}

float CompareSlots::liveValue (std::size_t index) const
{
    const auto& parameter = *parameters[index].parameter;
    // The pinned value while the parameter still holds it, otherwise its current plain value.
    return pins.read (index, parameter, plainValueOf (parameter));
}

juce::ValueTree CompareSlots::liveState() const
{
    juce::ValueTree state (setType);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        state.appendChild (juce::ValueTree (childType, { { idProperty, parameters[i].id }, { valueProperty, liveValue (i) } }),
                           nullptr);
    return state;
}

void CompareSlots::setLive (const juce::ValueTree& slot, const float* heldMix)
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        auto& parameter = *parameters[i].parameter;
        float plain = parameter.convertFrom0to1 (parameter.getDefaultValue());

        // A child that is missing or has no value leaves the default chosen just above.
        const auto stored = slot.getChildWithProperty (idProperty, parameters[i].id);
        if (stored.isValid() && stored.hasProperty (valueProperty))
            plain = static_cast<float> (stored.getProperty (valueProperty));
        if (heldMix != nullptr && static_cast<int> (i) == mixIndex)
            plain = *heldMix;

        // setValue tells no one: the caller announces once the lock is released.
        parameter.setValue (normalisedHolding (parameter, plain));
        pins.pin (i, parameter, plain);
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

    // The outgoing slot saves the live values before the flag flips and the incoming slot
    // overwrites them.
    storedSlot (wasB) = liveState();
    usingB.store (useB, std::memory_order_release);

    if (isMixLocked() && mixIndex >= 0)
    {
        // MIX is read before setLive overwrites the live values, so the value carried over is the
        // one in use now.
        const float heldMix = liveValue (static_cast<std::size_t> (mixIndex));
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
    // The copy keeps callers from editing the stored slot; the active slot's position gets the
    // live values instead.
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
    // A is rebuilt from the live values rather than copied from parameterSet, so entries the set
    // lacks appear in both slots as defaults.
    slotA = liveState();
    slotB = slotA.createCopy();
    usingB.store (false, std::memory_order_release);
}

} // namespace nimb

#include "CompareSlots.h"

#include "Parameters.h"

namespace nimb
{

CompareSlots::CompareSlots (juce::AudioProcessorValueTreeState& treeToUse)
    : tree (treeToUse),
      slotA (tree.copyState()),
      slotB (slotA.createCopy())
{
}

void CompareSlots::makeLive (const juce::ValueTree& slot)
{
    // A deep copy, so that edits to the live tree never reach the stored slot.
    tree.replaceState (slot.createCopy());
}

bool CompareSlots::setActive (bool useB)
{
    const juce::ScopedLock hold (slotLock);
    const bool wasB = isUsingB();
    if (useB == wasB)
        return false;

    auto* mix = tree.getParameter (param::mix);
    const float heldMix = mix->convertFrom0to1 (mix->getValue());

    storedSlot (wasB) = tree.copyState();
    usingB.store (useB, std::memory_order_release);
    makeLive (storedSlot (useB));

    if (isMixLocked())
        mix->setValueNotifyingHost (mix->convertTo0to1 (heldMix));

    return true;
}

void CompareSlots::copyToOther()
{
    const juce::ScopedLock hold (slotLock);
    storedSlot (! isUsingB()) = tree.copyState();
}

CompareSlots::Contents CompareSlots::capture()
{
    const juce::ScopedLock hold (slotLock);
    Contents contents;
    contents.usingB = isUsingB();
    contents.mixLock = isMixLocked();

    auto live = tree.copyState();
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
    makeLive (storedSlot (contents.usingB));
}

void CompareSlots::restoreSingle (const juce::ValueTree& parameterSet)
{
    const juce::ScopedLock hold (slotLock);
    makeLive (parameterSet);
    slotA = tree.copyState();
    slotB = slotA.createCopy();
    usingB.store (false, std::memory_order_release);
}

} // namespace nimb

#include "PublishedReader.h"

namespace nimb
{
namespace
{
juce::Component& owningEditorOf (juce::Component& component)
{
    if (dynamic_cast<juce::AudioProcessorEditor*> (&component) != nullptr)
        return component;

    if (auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return *editor;

    return component;
}
} // namespace

bool PublishedReader::isReader (const juce::AudioProcessor& processor, juce::Component& asker)
{
    auto& editor = owningEditorOf (asker);

    if (! decide (processor, editor))
        return false;

    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (reading != &editor || now - lastAskMs > pauseMs)
        beginReading (editor);

    lastAskMs = now;
    return true;
}

bool PublishedReader::decide (const juce::AudioProcessor& processor, juce::Component& editor)
{
    if (auto* active = processor.getActiveEditor())
        return &editor == active;

    if (claimed == nullptr)
        claimed = &editor;

    return claimed == &editor;
}

void PublishedReader::beginReading (juce::Component& editor)
{
    // The peaks held since the previous reader last looked may be minutes old: a new reader starts
    // from the levels of now.
    meters.inPeakDb.take();
    meters.outPeakDb.take();
    reading = &editor;
}
} // namespace nimb

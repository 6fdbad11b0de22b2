#pragma once

#include "engine/publishing/Meters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace nimb
{
/** Decides which editor of a processor consumes what the audio thread publishes for a single reader:
    the display's ring, whose samples a drain takes away, and the meters' peaks, which a take resets.
    Two editors taking turns would each see half of it. The host's active editor reads; while the
    processor has none (an editor built outside the host's editor management, as tools and tests do),
    the first editor to ask reads for as long as it lives. Message thread only. */
class PublishedReader
{
public:
    explicit PublishedReader (dsp::Meters& meters) : meters (meters) {}

    /** Whether `asker` (an editor, or a component inside one) belongs to the reading editor. A
        component outside any editor counts as an editor of its own. */
    bool isReader (const juce::AudioProcessor& processor, juce::Component& asker);

    /** A reader that has not asked for this long stopped looking (its window was hidden). */
    static constexpr double pauseMs = 2000.0;

private:
    bool decide (const juce::AudioProcessor& processor, juce::Component& editor);
    void beginReading (juce::Component& editor);

    dsp::Meters& meters;
    juce::Component::SafePointer<juce::Component> claimed, reading;
    double lastAskMs = 0.0;
};
} // namespace nimb

#pragma once

#include "editor/controls/CoordinatedSelector.h"
#include "editor/controls/ExactKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace nimb::ui
{
/** The right half of the bar panel: the texture knobs of the current space and, in the NIMB space,
    a second page with the regeneration knobs and the interval selector. Changing page only
    changes what is shown, never the sound. */
class SpaceCard : public juce::Component
{
public:
    explicit SpaceCard (juce::AudioProcessorValueTreeState& tree);
    ~SpaceCard() override;

    /** Asked before a card knob (or, with null, the card itself) acts; false refuses. */
    std::function<bool (ExactKnob*)> beforeAct;

    /** Whether the owner is free (not in the middle of ending interactions). Empty: free. */
    std::function<bool()> isIdle;

    enum KnobIndex { diffusion, modRate, depth, earlyLate, regenSend, regenDecay, regenTone, knobCount };

    void setSpace (int space);
    int getSpace() const noexcept { return space; }

    void setNimbPage (bool page);
    bool isNimbPage() const noexcept { return regenerationPage; }

    /** Ends the interactions of every card knob but `knob`, then asks the owner; false refuses. */
    bool endOthers (ExactKnob* knob);

    void endInteraction();
    void updateVisibility();

    void setUiScale (float scale);
    void setLights (juce::Colour key, juce::Colour tint);

    ExactKnob& getKnob (KnobIndex index) { return *knobs[(size_t) index]; }
    CoordinatedSelector& getIntervalSelector() { return *intervalSelector; }
    juce::TextButton& getTextureTab() { return textureTab; }
    juce::TextButton& getNimbTab() { return nimbTab; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    bool isFree() const { return ! ending && (isIdle == nullptr || isIdle()); }
    int scaled (double v) const { return juce::roundToInt (v * uiScale); }

    std::vector<std::unique_ptr<ExactKnob>> knobs;
    std::unique_ptr<CoordinatedSelector> intervalSelector;
    juce::TextButton textureTab { "TEXTURE" }, nimbTab { "NIMB" };
    int space = 0;
    bool regenerationPage = false;
    bool ending = false;
    float uiScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceCard)
};
} // namespace nimb::ui

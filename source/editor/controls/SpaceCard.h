#pragma once

#include "editor/controls/CoordinatedSelector.h"
#include "editor/controls/ExactKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace nimb::ui
{
/** The right half of the bar panel: the texture knobs of the current space and, in the NIMB space,
    a second page with the regeneration knobs and the interval selector. Changing page only
    changes what is shown, never the sound. The card and each of its controls take part in the
    window's coordination on their own. */
class SpaceCard : public juce::Component,
                  public plexa::ui::InteractionParticipant
{
public:
    explicit SpaceCard (juce::AudioProcessorValueTreeState& tree);
    ~SpaceCard() override;

    enum KnobIndex { diffusion, modRate, depth, earlyLate, regenSend, regenDecay, regenTone, knobCount };

    void setSpace (int space);
    int getSpace() const noexcept { return space; }

    void setNimbPage (bool page);
    bool isNimbPage() const noexcept { return regenerationPage; }

    /** Makes the card, its knobs and its selector take part in `coordinator`'s rule. */
    void joinCoordinatorWithControls (plexa::ui::InteractionCoordinator* coordinator);

    /** Ends the interactions of the card's knobs. */
    void endInteraction() override;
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
    int scaled (double v) const { return juce::roundToInt (v * uiScale); }

    std::vector<std::unique_ptr<ExactKnob>> knobs;
    std::unique_ptr<CoordinatedSelector> intervalSelector;
    juce::TextButton textureTab { "TEXTURE" }, nimbTab { "NIMB" };
    int space = 0;
    bool regenerationPage = false;
    float uiScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceCard)
};
} // namespace nimb::ui

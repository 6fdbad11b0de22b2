#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace nimb::ui
{
/** The glass panel behind the hero knobs and the space card. Its shadowed body is drawn once per
    size and display density into an image; ordinary repaints draw that image and the owner's
    paint callback (the predelay readout) on top. */
class BarPanel : public juce::Component
{
public:
    BarPanel() = default;
    ~BarPanel() override;

    /** Draws on top of the panel's body (the predelay readout). */
    std::function<void (juce::Graphics&)> paintOverlay;

    /** Where the panel's parts go, in its own coordinates, at UI scale `scale`. */
    struct Layout
    {
        juce::Rectangle<int> readout, syncBox, card;
        std::array<juce::Rectangle<int>, 4> heroKnobs; // PREDELAY, SIZE, DECAY, BLOOM
    };

    static Layout layoutFor (juce::Rectangle<int> panelBounds, float scale);

    void paint (juce::Graphics&) override;

    float getCachedScale() const noexcept { return cachedScale; }

private:
    void renderBody (float scale);

    juce::Image cachedBody;
    float cachedScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarPanel)
};
} // namespace nimb::ui

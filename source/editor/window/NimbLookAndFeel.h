#pragma once

#include "glass/GlassLookAndFeel.h"

namespace nimb::ui
{
/** The product's glass look: the compact utility knob of the strips, a soft glow around a large
    knob under the pointer, and a brighter value while a knob is dragged. */
class NimbLookAndFeel : public plexa::glass::GlassLookAndFeel
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

protected:
    /** True while the pointer is over the slider or drags it. */
    virtual bool isPointerEngaged (const juce::Slider&) const;

private:
    void drawUtilityKnob (juce::Graphics&, juce::Rectangle<float> area, float sliderPos,
                          float startAngle, float endAngle, juce::Slider&);
};
} // namespace nimb::ui

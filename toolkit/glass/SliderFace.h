#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plexa::glass
{
/** What a slider asks of the glass looks beyond JUCE's own settings. A slider that differs from
    the default face derives from this and sets its fields; a plain juce::Slider has the default. */
class SliderFace
{
public:
    /** The knob drawn: the lit hero knob, or the small utility knob of a strip. */
    enum class Knob { lit, utility };
    /** The size of the value text under the knob: regular, or tight where space is short. */
    enum class ValueText { regular, tight };

    virtual ~SliderFace() = default;

    Knob knob = Knob::lit;
    ValueText valueText = ValueText::regular;

    /** The face of `slider`: its own when it has one, else the default. */
    static const SliderFace& of (const juce::Component& slider)
    {
        static const SliderFace plain;
        const auto* faced = dynamic_cast<const SliderFace*> (&slider);
        return faced != nullptr ? *faced : plain;
    }
};

/** A plain JUCE slider with a face of its own. */
class FacedSlider : public juce::Slider,
                    public SliderFace
{
public:
    using juce::Slider::Slider;
};
} // namespace plexa::glass

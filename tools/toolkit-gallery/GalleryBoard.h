#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "glass/FlatMeter.h"
#include "glass/GlassLookAndFeel.h"
#include "glass/SegmentSelector.h"

#include <functional>
#include <memory>
#include <vector>

class InteractionElements;

/** One board with every element of the toolkit laid out under section captions, for a
    reviewer to see the whole look at once. */
class GalleryBoard : public juce::Component
{
public:
    GalleryBoard();
    ~GalleryBoard() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int boardWidth = 1100;

private:
    struct Section
    {
        juce::String caption;
        int height;
        std::function<void (juce::Rectangle<int>)> layout;
        juce::Rectangle<int> bounds;
    };

    /** A component that paints one primitive into its bounds. */
    class Tile;

    Tile& addTile (juce::String caption, std::function<void (juce::Graphics&, juce::Rectangle<float>)> painter);
    plexa::glass::FacedSlider& addSlider (juce::Slider::SliderStyle style, double value, juce::LookAndFeel* look = nullptr);
    void addSection (juce::String caption, int height, std::function<void (juce::Rectangle<int>)> layout);
    void buildSections();

    plexa::glass::GlassLookAndFeel look;
    plexa::glass::GlassLookAndFeel blueLook, amberLook;

    std::vector<Section> sections;
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<std::unique_ptr<juce::AudioParameterChoice>> choices;
    std::unique_ptr<InteractionElements> interaction;
};

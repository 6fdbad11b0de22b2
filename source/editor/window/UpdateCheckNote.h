#pragma once

#include "updates/Checker.h"
#include "ui/Settings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nimb::ui
{
/** Says once, in the first editor that shows while update checks are on, that the plug-in asks for a newer
    version once a day and how to turn that off. A glass card over the top of the display; its cross, or a
    click anywhere on it, puts it away. It never returns once shown: the shared settings remember that it
    was said, for every editor of every instance and every later session. */
class UpdateCheckNote : public juce::Component,
                        private juce::Timer
{
public:
    explicit UpdateCheckNote (kalder::updates::Checker&);

    /** The colour of the current light, asked at each paint. */
    std::function<juce::Colour()> accent;

    /** Places the card centred near the top of `plot` (editor coordinates) for the UI scale. */
    void placeIn (juce::Rectangle<float> plot, float scale);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr const char* saidKey = "updateCheckNoteShown";
    static const juce::String& text();

private:
    void timerCallback() override;

    kalder::updates::Checker& checker;
    plexa::ui::Settings settings;
    float scale = 1.0f;
    // Laid out once per size: the card sits over the display, which repaints every frame.
    juce::TextLayout words;
    juce::Rectangle<float> titleArea, wordsArea, crossArea;
};
} // namespace nimb::ui

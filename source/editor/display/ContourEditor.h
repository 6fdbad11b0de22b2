#pragma once

#include "editor/display/LightFieldState.h"
#include "editor/display/MeasuredDecayView.h"

#include "ui/FeelSpec.h"
#include "ui/GestureCoalescer.h"
#include "ui/HostGesture.h"
#include "ui/InteractionCoordinator.h"
#include "ui/ParameterValueEntry.h"
#include "ui/WheelStepper.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

namespace nimb::ui
{
/** The feel of the six band ratios: steps of x1.1 (fine x1.02) on a grid around 1.0. */
inline const plexa::ui::FeelSpec kRatioFeel { plexa::ui::FeelSpec::Mode::ratio, 1.1, 1.02, 1.0, 0.1, 0.0, 0.15,
                                              0.0, 0.0, true, 1.0 };

/** The decay contour on the decay display: a curve through six nodes that edit `decayBand0` ...
    `decayBand5` by pointer, wheel, keys and an exact entry per band, always inside host gestures.
    It takes its input from the display it is drawn on, and is the display's part in the window's
    one-interaction-at-a-time rule. */
class ContourEditor : public plexa::ui::InteractionParticipant
{
public:
    static constexpr int numBands = 6;

    /** Attaches to the band parameters of `tree` and puts the band entries on `display`; the
        realised decay's rings are drawn under the nodes, and its words join the band's. */
    ContourEditor (juce::Component& display, juce::AudioProcessorValueTreeState& tree, const LightFieldState& state,
                   const MeasuredDecayView& measured);
    ~ContourEditor() override;

    /** Ends whatever interaction is open, as when another control acts or the window closes or
        resizes: a half-typed ratio is dropped, never applied. Without keepSelection it also
        deselects the band. */
    void endInteraction (bool keepSelection);
    /** Another control acts: the selection stays. */
    void endInteraction() override { endInteraction (true); }

    /** Asked by the band entries: a typed or stepped entry gesture first closes the contour's own
        drag and wheel gestures, then ends every other control's interaction. */
    bool claimInteraction() override;
    /** Asked by the band entries: not while the contour ends its interaction or in Nonlin. */
    bool mayInteract() const override;

    void selectBand (int band, bool openEntry);
    void stepBand (int band, int steps, bool fine);
    void positionEntry();
    bool prepareGesture();

    juce::Point<float> nodeCentre (int band) const noexcept;
    int nodeAt (juce::Point<float> position) const noexcept;
    /** The band the wheel steps at `position`: the node there, else the band region under x. */
    int bandAt (juce::Point<float> position) const noexcept;

    /** The contour's centre line through the nodes as they stand now, ends included. */
    const juce::Path& updateContour();
    /** A band's time (the master decay times its ratio) as the DECAY knob would show it. */
    juce::String bandSecondsText (float seconds) const;
    /** What the display's tooltip says where the pointer rests. */
    juce::String tooltip() const;

    /** Once per frame: the selected band's entry follows the decay, the light and its node. True
        when its target text changed. */
    bool followFrame();
    /** The band stepped by the wheel or keys stays lit until its gesture has ended; true on the
        frame it goes dark. */
    bool releaseEndedStep();
    /** Whether a band was stepped since the last frame asked: the frames after a step repaint. */
    bool takeStepNotice();
    /** The six ratios as drawn. */
    std::array<float, numBands> getDisplayedRatios() const noexcept;

    // The display's input.
    void mouseMove (const juce::MouseEvent&);
    void mouseExit (const juce::MouseEvent&);
    void mouseDown (const juce::MouseEvent&);
    void mouseDrag (const juce::MouseEvent&);
    void mouseUp (const juce::MouseEvent&);
    void mouseDoubleClick (const juce::MouseEvent&);
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    bool keyPressed (const juce::KeyPress&);
    void focusLost();

    /** The contour, its nodes, the dragged band's value and the selected band's target. */
    void paint (juce::Graphics&);

    int getSelectedBand() const noexcept { return selectedBand; }
    int getDraggedBand() const noexcept { return draggedBand; }
    int getHoveredBand() const noexcept { return hoveredBand; }
    int getSteppingBand() const noexcept { return steppingBand; }
    float getDisplayedRatio (int band) const noexcept;
    const juce::String& getTargetText() const noexcept { return targetText; }
    plexa::ui::ParameterValueEntry* getEntry (int band) const noexcept;

private:
    struct Band
    {
        float displayedRatio = 1.0f;
        juce::RangedAudioParameter* parameter = nullptr;
        std::unique_ptr<juce::ParameterAttachment> attachment;
    };

    void finishInteraction (bool keepSelection, bool commitTyping);
    bool pressMayStart (const juce::MouseEvent&);
    void resetBand (int band);
    bool updateTargetText();
    void applyEntryLook (int band);
    float currentValueOf (int band) const;
    void paintContour (juce::Graphics&, float glowGain, float strength);
    void paintNodes (juce::Graphics&, float glowGain, float strength);
    void paintTexts (juce::Graphics&);

    juce::Component& display;
    juce::AudioProcessorValueTreeState& tree;
    const LightFieldState& state;
    const MeasuredDecayView& measured;

    std::array<Band, numBands> bands;
    int hoveredBand = -1, draggedBand = -1, selectedBand = -1;
    std::array<std::unique_ptr<plexa::ui::ParameterValueEntry>, numBands> entries;
    std::array<juce::Colour, numBands> entryAccents;
    std::array<float, numBands> entryScales {};
    juce::String targetText, valueLabelText;
    float targetTextSeconds = -1.0f;
    std::optional<float> targetTextMeasured;

    float grabOffset = 0.0f, virtualY = 0.0f, lastY = 0.0f;
    plexa::ui::HostGesture pointerGesture;
    plexa::ui::GestureCoalescer coalescer;
    plexa::ui::WheelStepper wheel;
    int steppingBand = -1;
    bool ending = false;
    bool committingEntries = false;
    bool stepNoticed = false;

    const juce::String labelContourStored { "CONTOUR STORED / NONLIN USES WINDOW AND SLOPE" };

    // The contour's two strokes, made again only when a node or the plot moved.
    juce::Path contour, contourWide, contourThin;
    std::array<juce::Point<float>, numBands + 2> contourPoints {};
    bool contourMade = false;

    JUCE_DECLARE_NON_COPYABLE (ContourEditor)
};
} // namespace nimb::ui

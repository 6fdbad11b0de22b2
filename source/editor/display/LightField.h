#pragma once

#include "editor/FrameTiming.h"
#include "engine/spaces/SpaceIndex.h"
#include "editor/controls/KnobValueText.h"
#include "editor/analysis/LightFieldAnalysis.h"
#include "editor/display/LightFieldCachedLayer.h"
#include "editor/display/LightFieldHistory.h"
#include "editor/display/LightFieldLightLayer.h"
#include "editor/display/LightFieldPalette.h"
#include "ui/HostGesture.h"

#include "ui/FeelSpec.h"
#include "ui/GestureCoalescer.h"
#include "ui/ParameterValueEntry.h"
#include "ui/WheelStepper.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class NimbReverbAudioProcessor;

namespace nimb::ui
{
/** The feel of the six band ratios: steps of x1.1 (fine x1.02) on a grid around 1.0. */
inline const plexa::ui::FeelSpec kRatioFeel { plexa::ui::FeelSpec::Mode::ratio, 1.1, 1.02, 1.0, 0.1, 0.0, 0.15,
                                              0.0, 0.0, true, 1.0 };

/** Frequencies in Hz at which the six band nodes sit on the display's axis. */
inline constexpr std::array<float, 6> kNodeHz { 67.0f, 245.0f, 693.0f, 2049.0f, 5292.0f, 12000.0f };
} // namespace nimb::ui

namespace nimb::ui
{
/** The decay-contour display: the wet tail as light over a logarithmic frequency axis,
    the current wet spectrum as a silhouette, and the six-band decay contour as a curve through six
    nodes that edit `decayBand0` ... `decayBand5` by pointer, wheel, keys and exact entry, always
    inside host gestures. Created on the processor; the owner makes it join the window's
    coordinator and calls frameTick() once per display frame. */
class LightField : public juce::Component,
                   public juce::SettableTooltipClient,
                   public plexa::ui::InteractionParticipant
{
public:
    static constexpr int numBands = 6;

    explicit LightField (NimbReverbAudioProcessor& processor);
    ~LightField() override;

    /** The frame the light's timing is tuned at: its scroll, smoothing and stillness are given per
        frame of this length and follow elapsed time at any other rate. */
    static constexpr double nominalFrameMs = nimb::ui::nominalFrameMs;
    /** Quiet time after which the light stands still (200 frames at the nominal rate). */
    static constexpr double stillAfterQuietMs = 200.0 * nominalFrameMs;

    /** Once per display frame, on the message thread, with the time since the previous frame:
        reads the processor, drains and analyses the wet ring, scrolls the light and repaints when
        something changed. */
    void frameTick (double elapsedMs = nominalFrameMs);
    /** Ends whatever interaction is open, as when another control acts or the window closes or
        resizes: a half-typed ratio is dropped, never applied. Without keepSelection it also
        deselects the band. */
    void endInteraction (bool keepSelection);
    /** Another control acts: the selection stays. */
    void endInteraction() override { endInteraction (true); }

    /** Asked by the band entries: a typed or stepped entry gesture first closes the display's own
        drag and wheel gestures, then ends every other control's interaction. */
    bool claimInteraction() override;
    /** Asked by the band entries: not while the display ends its interaction or in Nonlin. */
    bool mayInteract() const override;

    void selectBand (int band, bool openEntry);
    void stepBand (int band, int steps, bool fine);
    void positionEntry();
    bool prepareGesture();

    juce::Point<float> nodeCentre (int band) const noexcept;
    int nodeAt (juce::Point<float> position) const noexcept;
    /** The band the wheel steps at `position`: the node there, else the band region under x. */
    int bandAt (juce::Point<float> position) const noexcept;

    juce::String getTooltip() override;

    /** The contour's centre line through the nodes as they stand now, ends included. */
    const juce::Path& updateContour();
    /** Where "BYPASSED" is written while the effect is bypassed. */
    juce::Rectangle<float> bypassedLabelArea() const;
    /** The fonts of the display's texts for its current scale. */
    struct Fonts
    {
        juce::Font axis, ratio, valueLabel, state, caption, bypassed;
    };
    const Fonts& textFonts()
    {
        rebuildFonts();
        return fonts;
    }
    /** The box of a grid ratio's label at the right edge of the plot. */
    juce::Rectangle<int> ratioLabelBox (float ratio) const;
    /** A grid ratio as its label reads. */
    static juce::String ratioLabel (float ratio);

    // Editor-facing setters.
    void setLight (juce::Colour key, juce::Colour tint, juce::Colour glow, bool glowFlag);
    void setFade (float newFieldAlpha, float newFrameAlpha);
    void setReducedEffects (bool on);
    /** The strip at the bottom covered by the editor's control bar, in pixels; lays out again. */
    void setBottomReserve (int pixels);
    /** The column at the right covered by the level meters, in pixels; lays out again. */
    void setMeterReserve (int pixels);
    /** The editor's UI scale (at least 0.05); lays out again. */
    void setUiScale (float scale);

    int getBottomReserve() const noexcept { return bottomReserve; }
    int getMeterReserve() const noexcept { return meterReserve; }
    float getUiScale() const noexcept { return uiScale; }

    /** The plot, in the display's own coordinates (the atmosphere layer lights it). */
    juce::Rectangle<float> getPlotBounds() const noexcept { return plot; }

    // State readers, for the owner and the tests.
    int getSelectedBand() const noexcept { return selectedBand; }
    int getDraggedBand() const noexcept { return draggedBand; }
    int getHoveredBand() const noexcept { return hoveredBand; }
    int getSteppingBand() const noexcept { return steppingBand; }
    float getDisplayedRatio (int band) const noexcept;
    bool isNonlin() const noexcept { return cachedSpace == nimb::spaces::nonlin; }
    bool isReducedEffects() const noexcept { return reducedMode; }
    bool isLightStill() const noexcept;
    /** How long the light has been quiet, in milliseconds. */
    double getQuietMs() const noexcept { return quietMs; }
    /** Rows the light has scrolled since construction. */
    juce::int64 getRowsScrolled() const noexcept { return rowsScrolled; }
    const juce::String& getTargetText() const noexcept { return targetText; }
    /** The large readouts, each exactly as the knob of the same setting shows it (WINDOW capped). */
    nimb::ui::KnobValueParts decayReadout() const;
    nimb::ui::KnobValueParts mixReadout() const;
    /** A band's time (the master decay times its ratio) as the DECAY knob would show it. */
    juce::String bandSecondsText (float seconds) const;
    float getFieldAlpha() const noexcept { return fieldAlpha; }
    float getFrameAlpha() const noexcept { return frameAlpha; }
    plexa::ui::ParameterValueEntry* getEntry (int band) const noexcept;
    const nimb::ui::LightFieldAnalysis& getAnalysis() const noexcept { return analysis; }
    const juce::Image& getLightImage() const noexcept { return history.getImage(); }
    /** Repaints requested by frameTick() so far (the gating's decisions). */
    int getFrameRepaintCount() const noexcept { return frameRepaints; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

private:
    struct Band
    {
        float displayedRatio = 1.0f;
        juce::RangedAudioParameter* parameter = nullptr;
        std::unique_ptr<juce::ParameterAttachment> attachment;
    };

    // Geometry.
    float xOfHz (double hz) const noexcept;
    float yOfRatio (double ratio) const noexcept;
    float scale() const noexcept { return juce::jmax (uiScale, 0.05f); }

    void finishInteraction (bool keepSelection, bool commitTyping);
    bool pressMayStart (const juce::MouseEvent&);
    void resetBand (int band);
    void readProcessor();
    void gateRepaint (bool rowScrolled);
    bool silhouetteMoved();
    void rebuildFonts();
    bool updateTargetText();
    void applyEntryLook (int band);
    float currentValueOf (int band) const;

    // Painting (LightFieldPainting.cpp).
    void paintLight (juce::Graphics&, float glowGain);
    static void drawLightLayer (juce::Graphics&, const nimb::ui::LightFieldLightLayer&, juce::Point<float> origin,
                                float pixelScale);
    void paintGrid (juce::Graphics&);
    void paintSilhouette (juce::Graphics&, float glowGain);
    void paintAxisLabels (juce::Graphics&);
    void paintContour (juce::Graphics&, float glowGain, float strength);
    void paintNodes (juce::Graphics&, float glowGain, float strength);
    void paintTexts (juce::Graphics&);
    void paintReadouts (juce::Graphics&);
    void paintStateFrames (juce::Graphics&);
    void drawOutlinedText (juce::Graphics&, const juce::String&, juce::Rectangle<int>, const juce::Font&);
    std::array<juce::Rectangle<int>, 4> axisLabelBoxes() const;
    static float pixelScaleOf (juce::Graphics&);
    /** `local` moved by less than a device pixel onto one, for images drawn 1:1. */
    juce::Point<float> onDevicePixel (juce::Point<float> local, float pixelScale) const;
    juce::Colour captionColour() const;

    NimbReverbAudioProcessor& processor;

    // Analysis, light and its palette.
    nimb::ui::LightFieldAnalysis analysis;
    int bottomReserve = 0, meterReserve = 0;
    float uiScale = 1.0f;
    nimb::ui::LightFieldHistory history;
    nimb::ui::LightFieldPalette palette;

    // Light colours and fade.
    juce::Colour lightKey { 0xff6fa8ff }, lightTint { 0xff9cc4ff }, lightGlow { 0xff9cc4ff };
    bool glowFlag = false;
    float fieldAlpha = 1.0f, frameAlpha = 1.0f;

    std::array<Band, numBands> bands;
    int hoveredBand = -1, draggedBand = -1, selectedBand = -1;
    int cachedSpace = 0;
    std::array<std::unique_ptr<plexa::ui::ParameterValueEntry>, numBands> entries;
    std::array<juce::Colour, numBands> entryAccents;
    std::array<float, numBands> entryScales {};
    juce::String targetText;
    float targetTextSeconds = -1.0f;

    juce::Rectangle<float> plot;
    float grabOffset = 0.0f, virtualY = 0.0f, lastY = 0.0f;
    plexa::ui::HostGesture pointerGesture;
    plexa::ui::GestureCoalescer coalescer;
    juce::RangedAudioParameter* coalescerParameter = nullptr;
    plexa::ui::WheelStepper wheel;
    int steppingBand = -1;
    bool ending = false;
    bool committingEntries = false;

    // The grid's ratio labels and the outlined axis labels, drawn once per geometry, scale and
    // fade at the device's pixel scale.
    nimb::ui::LightFieldCachedLayer ratioLabels, axisLabels;
    juce::RectangleList<int> axisLabelParts;
    juce::uint32 geometryVersion = 0;

    // The light at the device's resolution: over the plot, and its two top columns over the meters.
    nimb::ui::LightFieldLightLayer plotLight, columnLight;

    const juce::String label100 { "100" }, label1k { "1k" }, label10k { "10k" }, labelQuarter { ratioLabel (0.25f) },
        labelDecay { "DECAY" }, labelFrozen { "FROZEN" }, labelMix { "MIX" }, labelHold { "HOLD" },
        labelBypassed { "BYPASSED" }, labelSeconds { "S" }, labelPercent { "%" };
    // Texts of the Nonlin state, made once too.
    const juce::String labelWindow { "WINDOW" }, labelWindowHeld { "WINDOW / INPUT HELD" },
        labelContourStored { "CONTOUR STORED / NONLIN USES WINDOW AND SLOPE" };
    Fonts fonts;
    float fontsScale = -1.0f;
    juce::String decayText, decayUnit, mixText, mixUnit, valueLabelText;
    float decayTextValue = -1.0f, mixTextValue = -1.0f;

    // Values read per frame.
    float decaySeconds = 2.0f, mixPercent = 25.0f, duckAmount = 0.0f, freezeAmount = 0.0f;
    bool bypassed = false;

    // Repaint gating.
    int idleFrames = 0;
    static constexpr int idleThreshold = 6;
    // About a third of a pixel of silhouette height at the default size.
    static constexpr float silhouetteStep = 0.004f;
    std::array<float, nimb::ui::LightFieldAnalysis::numBins> paintedLevels {};
    float lastDecay = -1.0e9f, lastMix = -1.0e9f, lastDuck = -1.0e9f, lastFreeze = -1.0e9f;
    bool lastBypassed = false;
    int frameRepaints = 0;

    bool reducedMode = false;
    double quietMs = 0.0;
    juce::int64 rowsScrolled = 0;

    std::atomic<float>* spaceValue = nullptr;
    std::atomic<float>* decayValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;

    juce::Path silhouette, silhouetteLine, contour;
    juce::ColourGradient silhouetteFill;
    // The contour's two strokes, made again only when a node or the plot moved.
    juce::Path contourWide, contourThin;
    std::array<juce::Point<float>, numBands + 2> contourPoints {};
    bool contourMade = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LightField)
};
} // namespace nimb::ui

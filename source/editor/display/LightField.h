#pragma once

#include "editor/FrameTiming.h"
#include "editor/analysis/LightRingReader.h"
#include "editor/display/ContourEditor.h"
#include "editor/display/DecayReadouts.h"
#include "editor/display/LightFieldState.h"
#include "editor/display/MeasuredDecayView.h"
#include "editor/display/TailLight.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class NimbReverbAudioProcessor;

namespace nimb::ui
{
/** The decay display: the tail as light over a logarithmic frequency axis (TailLight), the
    six-band decay contour and its editing over it (ContourEditor) with the realised decay's rings
    under its nodes (MeasuredDecayView), and the large readouts over all (DecayReadouts). The display reads the processor once per frame for all three, lays them
    out, passes its input to the contour, and repaints only when the picture changed. Created on
    the processor; the owner makes the contour join the window's coordinator and calls
    frameTick() once per display frame. */
class LightField : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    static constexpr int numBands = ContourEditor::numBands;
    static constexpr double nominalFrameMs = TailLight::nominalFrameMs;
    static constexpr double stillAfterQuietMs = TailLight::stillAfterQuietMs;

    explicit LightField (NimbReverbAudioProcessor& processor);
    ~LightField() override;

    /** Once per display frame, on the message thread, with the time since the previous frame:
        reads the processor, drains and analyses the wet ring, scrolls the light and repaints when
        something changed. */
    void frameTick (double elapsedMs = nominalFrameMs);

    ContourEditor& getContour() noexcept { return contour; }
    const ContourEditor& getContour() const noexcept { return contour; }
    TailLight& getTailLight() noexcept { return tail; }
    const TailLight& getTailLight() const noexcept { return tail; }
    DecayReadouts& getReadouts() noexcept { return readouts; }
    /** How long each band really decays, as measured live and shown. */
    const MeasuredDecayView& getMeasuredDecay() const noexcept { return measured; }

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

    int getBottomReserve() const noexcept { return state.bottomReserve; }
    int getMeterReserve() const noexcept { return state.meterReserve; }
    float getUiScale() const noexcept { return state.uiScale; }
    /** The plot, in the display's own coordinates (the atmosphere layer lights it). */
    juce::Rectangle<float> getPlotBounds() const noexcept { return state.plot; }
    /** The fonts of the display's texts for its current scale. */
    const LightFieldState::Fonts& textFonts()
    {
        rebuildFonts();
        return state.fonts;
    }
    bool isNonlin() const noexcept { return state.isNonlin(); }
    bool isReducedEffects() const noexcept { return state.reducedMode; }
    float getFieldAlpha() const noexcept { return state.fieldAlpha; }
    float getFrameAlpha() const noexcept { return state.frameAlpha; }
    /** Repaints requested by frameTick() so far (the gating's decisions). */
    int getFrameRepaintCount() const noexcept { return frameRepaints; }

    juce::String getTooltip() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void readProcessor();
    void gateRepaint (bool changed);
    void rebuildFonts();

    NimbReverbAudioProcessor& processor;
    LightFieldState state;
    TailLight tail;
    MeasuredDecayView measured;
    ContourEditor contour;
    DecayReadouts readouts;
    float fontsScale = -1.0f;

    // The one reader of the wet ring, feeding the light and the live decay measure.
    LightRingReader ringReader;

    // Repaint gating.
    int idleFrames = 0;
    static constexpr int idleThreshold = 6;
    float lastDecay = -1.0e9f, lastMix = -1.0e9f, lastDuck = -1.0e9f, lastFreeze = -1.0e9f;
    bool lastBypassed = false;
    int frameRepaints = 0;

    std::atomic<float>* spaceValue = nullptr;
    std::atomic<float>* decayValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LightField)
};
} // namespace nimb::ui

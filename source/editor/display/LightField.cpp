/*
 * Runs the decay display. Each frame it reads the parameters and the processor's meters into the
 * shared LightFieldState and lets the contour, the measured decay and the tail light follow them.
 * It drains the wet ring only when the processor names this display its consumer, and it repaints
 * only while something changed or the idle countdown has not run out. The layout setters write
 * into the state and lay out again through resized(), which also ends any open contour
 * interaction. Painting draws the tail's under layer unclipped, then the tail's over layer, the
 * contour and the readouts clipped to the plot.
 */
#include "editor/display/LightField.h"

#include "Parameters.h"
#include "PluginProcessor.h"

#include "glass/BrandFont.h"
#include "glass/Palette.h"

#include <cmath>

namespace nimb::ui
{
// The four parts share one state by reference. The contour is given `measured`, which is declared
// before it and so is built first.
LightField::LightField (NimbReverbAudioProcessor& p)
    : processor (p),
      tail (*this, state),
      measured (p.getParameterTree(), state),
      contour (*this, p.getParameterTree(), state, measured),
      readouts (p.getParameterTree(), state)
{
    setName ("Light field");
    setOpaque (false);
    setWantsKeyboardFocus (true);

    // Each pointer is null when its ID is not in the tree, and every use checks it.
    auto& tree = processor.getParameterTree();
    spaceValue = tree.getRawParameterValue (nimb::param::space);
    decayValue = tree.getRawParameterValue (nimb::param::decay);
    mixValue = tree.getRawParameterValue (nimb::param::mix);
    bypassValue = tree.getRawParameterValue (nimb::param::bypass);

    // Seeding the space stops the first frameTick from seeing a changed space and ending an
    // interaction.
    if (spaceValue != nullptr)
        state.space = (int) spaceValue->load (std::memory_order_relaxed);

    // fontsScale starts at -1, so this first call always builds the fonts.
    rebuildFonts();
}

LightField::~LightField() = default;

juce::String LightField::getTooltip()
{
    return contour.tooltip();
}

//==============================================================================
void LightField::resized()
{
    // The plot is the component less the meter column and the bottom strip, clamped at zero. For
    // example, 600x400 with a 40-pixel meter reserve and a 60-pixel bottom reserve gives 560x340.
    state.plot = { 0.0f, 0.0f, (float) juce::jmax (0, getWidth() - state.meterReserve),
                   (float) juce::jmax (0, getHeight() - state.bottomReserve) };
    ++state.geometryVersion;
    rebuildFonts();

    // Ending the interaction can call out into code that deletes this display, so the pointer is
    // checked before positionEntry.
    const SafePointer<LightField> self (this);
    contour.endInteraction (true);

    if (self != nullptr)
        contour.positionEntry();
}

void LightField::setBottomReserve (int pixels)
{
    // A negative reserve becomes 0, and an unchanged value returns without laying out again.
    pixels = juce::jmax (0, pixels);
    if (pixels == state.bottomReserve)
        return;

    state.bottomReserve = pixels;
    resized();
}

void LightField::setMeterReserve (int pixels)
{
    pixels = juce::jmax (0, pixels);
    if (pixels == state.meterReserve)
        return;

    state.meterReserve = pixels;
    resized();
}

void LightField::setUiScale (float newScale)
{
    // A non-finite scale falls back to 1 and any other is floored at 0.05. For example, NaN gives
    // 1 and 0.01 gives 0.05.
    newScale = std::isfinite (newScale) ? juce::jmax (0.05f, newScale) : 1.0f;
    if (newScale == state.uiScale)
        return;

    state.uiScale = newScale;
    resized();
}

void LightField::setLight (juce::Colour key, juce::Colour tint, juce::Colour glow, bool newGlowFlag)
{
    // Neither the idle count nor a repaint is touched here, so new colours show on the next
    // repaint.
    state.lightKey = key;
    state.lightTint = tint;
    state.lightGlow = glow;
    state.glowFlag = newGlowFlag;
}

void LightField::setFade (float newFieldAlpha, float newFrameAlpha)
{
    // A move over 0.002 in either alpha restarts the idle count, so the frames of a fade are
    // painted.
    if (std::abs (newFieldAlpha - state.fieldAlpha) > 0.002f || std::abs (newFrameAlpha - state.frameAlpha) > 0.002f)
        idleFrames = 0;

    state.fieldAlpha = newFieldAlpha;
    state.frameAlpha = newFrameAlpha;
}

void LightField::setReducedEffects (bool on)
{
    // The tail is told only on the change from off to on.
    if (on && ! state.reducedMode)
        tail.enterReducedEffects();

    state.reducedMode = on;
    idleFrames = 0;
    repaint();
}

//==============================================================================
void LightField::readProcessor()
{
    const auto& meters = processor.getMeters();

    if (decayValue != nullptr)
        state.decaySeconds = decayValue->load (std::memory_order_relaxed);
    if (mixValue != nullptr)
        state.mixPercent = mixValue->load (std::memory_order_relaxed);
    if (bypassValue != nullptr)
        state.bypassed = bypassValue->load (std::memory_order_relaxed) > 0.5f;

    const auto freeze = nimb::dsp::Meters::read (meters.freezeAmount);
    const auto duckDb = nimb::dsp::Meters::read (meters.duckDb);
    // Duck depth maps onto 0..1 over 24 dB. For example, 12 dB gives 0.5, 30 dB gives 1, and
    // negative or non-finite values give 0.
    state.duckAmount = std::isfinite (duckDb) ? juce::jlimit (0.0f, 1.0f, duckDb / 24.0f) : 0.0f;
    // Freeze is only guarded against non-finite values, not clamped.
    state.freezeAmount = std::isfinite (freeze) ? freeze : 0.0f;
}

void LightField::frameTick (double elapsedMs)
{
    // A stalled or rewound clock must not run the light backwards.
    elapsedMs = std::isfinite (elapsedMs) ? juce::jmax (0.0, elapsedMs) : 0.0;
    const SafePointer<LightField> self (this);

    // A new space ends what was open on the contour, the selection too.
    if (spaceValue != nullptr)
    {
        const auto space = (int) spaceValue->load (std::memory_order_relaxed);

        if (space != state.space)
        {
            // Ending without keeping the selection can delete this display, hence the check before
            // the new space is stored.
            contour.endInteraction (false);

            if (self == nullptr)
                return;

            state.space = space;
        }
    }

    if (contour.followFrame())
        repaint();

    readProcessor();
    // This runs before the drain, so the measure that receives the samples already has this
    // frame's rate and displayed ratios.
    measured.followSettings (processor.getPublishedSampleRate(), contour.getDisplayedRatios());

    // A drain takes the samples away: only one display of the processor may drain, or two would
    // each show half of the audio. Any other display lets its light settle.
    if (processor.consumesPublishedValues (*this))
        ringReader.drain (processor.getLightFifo(), tail.getAnalysis(), measured.measure());

    const auto rowScrolled = tail.advance (processor.getPublishedSampleRate(), elapsedMs);
    auto changed = rowScrolled || tail.silhouetteMoved();

    if (measured.followFigures (elapsedMs))
        changed = true;

    // The band stepped by the wheel or keys stays lit until its coalesced gesture has ended.
    const auto stepEnded = contour.releaseEndedStep();
    // Both are called before the test, so the step notice is taken even on a frame where the step
    // also ended.
    const auto stepped = contour.takeStepNotice();

    if (stepEnded || stepped)
        changed = true;

    gateRepaint (changed);
}

// Repaints follow what the frame changed. Pointer, wheel and key edits repaint where they happen
// (a node under a resting pointer or a held drag shows nothing new per frame), and a picture that
// has not changed is never painted again: an idle display costs nothing.
void LightField::gateRepaint (bool changed)
{
    // In reduced mode only a duck change over 0.05 counts, against 0.003 otherwise.
    const auto duckThreshold = state.reducedMode ? 0.05f : 0.003f;

    if (changed || std::abs (state.decaySeconds - lastDecay) > 0.0005f || std::abs (state.mixPercent - lastMix) > 0.05f
        || std::abs (state.duckAmount - lastDuck) > duckThreshold || std::abs (state.freezeAmount - lastFreeze) > 0.003f
        || state.bypassed != lastBypassed)
        idleFrames = 0;

    // After the last change, frames with an idle count of 0 to 5 repaint: six frames, then the
    // display stops painting.
    if (idleFrames < idleThreshold)
    {
        ++frameRepaints;
        repaint();
    }

    // The count is capped, so it settles at 7 and never overflows.
    idleFrames = juce::jmin (idleFrames, idleThreshold) + 1;
    // The last values are stored every frame, so each comparison is between consecutive frames. A
    // slow drift that stays under every threshold never restarts the count.
    lastDecay = state.decaySeconds;
    lastMix = state.mixPercent;
    lastDuck = state.duckAmount;
    lastFreeze = state.freezeAmount;
    lastBypassed = state.bypassed;
}

void LightField::rebuildFonts()
{
    const auto s = state.scale();

    if (s == fontsScale)
        return;

    fontsScale = s;
    // Texts that carry a value keep a legible size when the window is at its smallest.
    const auto legible = [s] (float designHeight) { return juce::jmax (plexa::minimumTextHeight, designHeight * s); };
    auto& fonts = state.fonts;
    fonts.axis = plexa::brandFont (legible (9.0f), false).withExtraKerningFactor (0.04f);
    fonts.ratio = plexa::brandFont (legible (10.0f), false).withExtraKerningFactor (0.04f);
    fonts.valueLabel = plexa::brandFont (legible (12.0f), true);
    fonts.state = plexa::brandFont (legible (12.0f), true);
    fonts.caption = plexa::brandFont (legible (11.0f), true).withExtraKerningFactor (0.14f);
    // The BYPASSED font is a fixed 13, not scaled and not floored.
    fonts.bypassed = plexa::brandFont (13.0f, true).withExtraKerningFactor (0.3f);
}

//==============================================================================
void LightField::paint (juce::Graphics& g)
{
    // The under layer is drawn before the plot check and without the plot clip.
    tail.paintUnder (g);

    // Every layer but the meter column's light and divider stays inside the plot, however small.
    if (! state.hasVisiblePlot())
        return;

    // The saved state restores the clip when paint returns.
    juce::Graphics::ScopedSaveState inside (g);
    g.reduceClipRegion (state.plot.toNearestInt());
    tail.paintOver (g);
    contour.paint (g);
    readouts.paint (g);
}

void LightField::mouseMove (const juce::MouseEvent& e) { contour.mouseMove (e); }
void LightField::mouseExit (const juce::MouseEvent& e) { contour.mouseExit (e); }
void LightField::mouseDown (const juce::MouseEvent& e) { contour.mouseDown (e); }
void LightField::mouseDrag (const juce::MouseEvent& e) { contour.mouseDrag (e); }
void LightField::mouseUp (const juce::MouseEvent& e) { contour.mouseUp (e); }
void LightField::mouseDoubleClick (const juce::MouseEvent& e) { contour.mouseDoubleClick (e); }

void LightField::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    contour.mouseWheelMove (e, details);
}

bool LightField::keyPressed (const juce::KeyPress& key) { return contour.keyPressed (key); }
void LightField::focusLost (FocusChangeType) { contour.focusLost(); }

void LightField::visibilityChanged()
{
    // Hiding ends the interaction but keeps the selected band.
    if (! isVisible())
        contour.endInteraction (true);
}
} // namespace nimb::ui

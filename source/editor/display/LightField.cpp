#include "editor/display/LightField.h"
#include "editor/PlotAxes.h"

#include "Parameters.h"
#include "PluginProcessor.h"

#include "glass/BrandFont.h"
#include "ui/ParseNumber.h"

#include <cmath>

namespace nimb::ui
{
namespace
{
const juce::String generalTooltip { juce::CharPointer_UTF8 (
    "DECAY CONTOUR \xe2\x80\x94 the wet tail as light; drag a node to shape decay per band. Shift = fine, wheel "
    "steps the band under the pointer, double-click resets") };

const juce::String nonlinTooltip { juce::CharPointer_UTF8 (
    "CONTOUR STORED \xe2\x80\x94 NONLIN uses a time window without a feedback contour. Ratios are retained for "
    "other spaces.") };

juce::String bandTooltip (int band)
{
    static const char* const heads[] {
        "DECAY LOW \xe2\x80\x94 tail ratio below 150 Hz",
        "DECAY LOW MID \xe2\x80\x94 tail ratio 150\xe2\x80\x93" "400 Hz",
        "DECAY MID \xe2\x80\x94 tail ratio 400 Hz\xe2\x80\x93" "1.2 kHz",
        "DECAY HIGH MID \xe2\x80\x94 tail ratio 1.2\xe2\x80\x93" "3.5 kHz",
        "DECAY HIGH \xe2\x80\x94 tail ratio 3.5\xe2\x80\x93" "8 kHz",
        "DECAY AIR \xe2\x80\x94 tail ratio above 8 kHz",
    };
    static const char* const tail = "; x0.25\xe2\x80\x93x4 of DECAY. Shift = fine, wheel steps x1.10, double-click "
                                    "resets. Select then Return to type the exact ratio";
    return juce::String (juce::CharPointer_UTF8 (heads[band])) + juce::String (juce::CharPointer_UTF8 (tail));
}

juce::String entryLabel (int band)
{
    static const char* const labels[] {
        "LOW / <150 Hz",
        "LOW MID / 150\xe2\x80\x93" "400 Hz",
        "MID / 400\xe2\x80\x93" "1200 Hz",
        "HI MID / 1.2\xe2\x80\x93" "3.5 kHz",
        "HIGH / 3.5\xe2\x80\x93" "8 kHz",
        "AIR / >8 kHz",
    };
    return juce::String (juce::CharPointer_UTF8 (labels[band]));
}

const juce::String entryTooltip { "Decay ratio, 0.25 to 4 times the master decay. Frequency bands are fixed." };

constexpr float bandEdgesHz[] { 150.0f, 400.0f, 1200.0f, 3500.0f, 8000.0f };
} // namespace

LightField::LightField (NimbReverbAudioProcessor& p) : processor (p)
{
    setName ("Light field");
    setOpaque (false);
    setTooltip (generalTooltip);
    setWantsKeyboardFocus (true);

    auto& tree = processor.getParameterTree();
    spaceValue = tree.getRawParameterValue (nimb::param::space);
    decayValue = tree.getRawParameterValue (nimb::param::decay);
    mixValue = tree.getRawParameterValue (nimb::param::mix);
    bypassValue = tree.getRawParameterValue (nimb::param::bypass);

    if (spaceValue != nullptr)
        cachedSpace = (int) spaceValue->load (std::memory_order_relaxed);

    const SafePointer<LightField> self (this);

    for (int i = 0; i < numBands; ++i)
    {
        auto* parameter = processor.getParameterTree().getParameter (nimb::param::decayBandId (i));

        // The processor refuses to exist without its band parameters.
        jassert (parameter != nullptr);
        if (parameter == nullptr)
            continue;

        auto& band = bands[(size_t) i];
        band.parameter = parameter;
        band.attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this, i] (float value) {
            bands[(size_t) i].displayedRatio = value;
            repaint();
        });

        auto entry = std::make_unique<plexa::ui::ParameterValueEntry> (*parameter, entryLabel (i), entryTooltip);
        entry->setName ("decayBand" + juce::String (i) + " exact ratio");
        entry->setFeel (nimb::ui::kRatioFeel);
        entry->setValueTextFunctions (
            [] (float value) { return nimb::ui::bandRatioText (value); },
            [] (const juce::String& text) -> std::optional<float> {
                const auto trimmed = text.trim();

                if (trimmed.startsWithChar ('x') || trimmed.startsWithChar ('X'))
                    return plexa::ui::parseNumberWithSuffix (trimmed.substring (1).trim(), {});

                return plexa::ui::parseNumberWithSuffix (trimmed, "x");
            });
        entry->setInteractionOwner (this);
        addChildComponent (*entry);
        entries[(size_t) i] = std::move (entry);

        band.attachment->sendInitialUpdate();
    }

    rebuildFonts();
}

LightField::~LightField()
{
    // Hidden entries must not call back into a display being torn down.
    for (auto& entry : entries)
        if (entry != nullptr)
        {
            entry->setInteractionOwner (nullptr);
        }

    pointerGesture.end();
    coalescer.endNow();
}

//==============================================================================
float LightField::xOfHz (double hz) const noexcept
{
    const auto t = nimb::ui::FrequencyAxis::proportionOf (hz);
    return plot.getX() + plot.getWidth() * (float) juce::jlimit (0.0, 1.0, t);
}

float LightField::yOfRatio (double ratio) const noexcept
{
    const auto r = nimb::ui::RatioAxis::positionOf (ratio);
    return plot.getY() + 0.52f * plot.getHeight() - 0.36f * plot.getHeight() * (float) r;
}

juce::Point<float> LightField::nodeCentre (int band) const noexcept
{
    if (band < 0 || band >= numBands)
        return {};

    return { xOfHz (nimb::ui::kNodeHz[(size_t) band]), yOfRatio (bands[(size_t) band].displayedRatio) };
}

int LightField::nodeAt (juce::Point<float> position) const noexcept
{
    const auto radius = juce::jmax (18.0f, 18.0f * scale());
    auto best = -1;
    auto bestDistance = radius;

    for (int i = 0; i < numBands; ++i)
    {
        const auto distance = nodeCentre (i).getDistanceFrom (position);

        if (distance <= bestDistance && (best < 0 || distance < bestDistance))
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

int LightField::bandAt (juce::Point<float> position) const noexcept
{
    if (const auto node = nodeAt (position); node >= 0)
        return node;

    int band = 0;
    for (const auto edge : bandEdgesHz)
        if (position.x >= xOfHz (edge))
            ++band;

    return band;
}

float LightField::getDisplayedRatio (int band) const noexcept
{
    return band >= 0 && band < numBands ? bands[(size_t) band].displayedRatio : 0.0f;
}

plexa::ui::ParameterValueEntry* LightField::getEntry (int band) const noexcept
{
    return band >= 0 && band < numBands ? entries[(size_t) band].get() : nullptr;
}

float LightField::currentValueOf (int band) const
{
    auto* parameter = bands[(size_t) band].parameter;
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 1.0f;
}

bool LightField::isLightStill() const noexcept
{
    // A hair of tolerance: two hundred nominal frames summed must count as the whole quiet time.
    return quietMs >= stillAfterQuietMs - 1.0e-6 || reducedMode;
}

//==============================================================================
juce::String LightField::getTooltip()
{
    // While a drag or the wheel shows a band's value, a tip would cover it: none is offered.
    if (draggedBand >= 0 || steppingBand >= 0)
        return {};

    if (isNonlin())
        return nonlinTooltip;

    if (hoveredBand >= 0 && hoveredBand < numBands)
        return bandTooltip (hoveredBand);

    return generalTooltip;
}

//==============================================================================
void LightField::resized()
{
    plot = { 0.0f, 0.0f, (float) juce::jmax (0, getWidth() - meterReserve),
             (float) juce::jmax (0, getHeight() - bottomReserve) };
    ++geometryVersion;
    rebuildFonts();

    const SafePointer<LightField> self (this);
    endInteraction (true);

    if (self != nullptr)
        positionEntry();
}

void LightField::setBottomReserve (int pixels)
{
    pixels = juce::jmax (0, pixels);
    if (pixels == bottomReserve)
        return;

    bottomReserve = pixels;
    resized();
}

void LightField::setMeterReserve (int pixels)
{
    pixels = juce::jmax (0, pixels);
    if (pixels == meterReserve)
        return;

    meterReserve = pixels;
    resized();
}

void LightField::setUiScale (float newScale)
{
    newScale = std::isfinite (newScale) ? juce::jmax (0.05f, newScale) : 1.0f;
    if (newScale == uiScale)
        return;

    uiScale = newScale;
    resized();
}

void LightField::setLight (juce::Colour key, juce::Colour tint, juce::Colour glow, bool newGlowFlag)
{
    lightKey = key;
    lightTint = tint;
    lightGlow = glow;
    glowFlag = newGlowFlag;
}

void LightField::setFade (float newFieldAlpha, float newFrameAlpha)
{
    if (std::abs (newFieldAlpha - fieldAlpha) > 0.002f || std::abs (newFrameAlpha - frameAlpha) > 0.002f)
        idleFrames = 0;

    fieldAlpha = newFieldAlpha;
    frameAlpha = newFrameAlpha;
}

void LightField::setReducedEffects (bool on)
{
    if (on && ! reducedMode)
    {
        history.clear();
        analysis.clearLevels();
        // Already past the stillness threshold, as if the light had been quiet for 232 frames.
        quietMs = 232.0 * nominalFrameMs;
    }

    reducedMode = on;
    idleFrames = 0;
    repaint();
}

//==============================================================================
void LightField::readProcessor()
{
    const auto& meters = processor.getMeters();

    if (decayValue != nullptr)
        decaySeconds = decayValue->load (std::memory_order_relaxed);
    if (mixValue != nullptr)
        mixPercent = mixValue->load (std::memory_order_relaxed);
    if (bypassValue != nullptr)
        bypassed = bypassValue->load (std::memory_order_relaxed) > 0.5f;

    freezeAmount = nimb::dsp::Meters::read (meters.freezeAmount);
    const auto duckDb = nimb::dsp::Meters::read (meters.duckDb);
    duckAmount = std::isfinite (duckDb) ? juce::jlimit (0.0f, 1.0f, duckDb / 24.0f) : 0.0f;

    if (! std::isfinite (freezeAmount))
        freezeAmount = 0.0f;
}

void LightField::frameTick (double elapsedMs)
{
    // A stalled or rewound clock must not run the light backwards.
    elapsedMs = std::isfinite (elapsedMs) ? juce::jmax (0.0, elapsedMs) : 0.0;
    const SafePointer<LightField> self (this);

    // 1. The space.
    if (spaceValue != nullptr)
    {
        const auto space = (int) spaceValue->load (std::memory_order_relaxed);

        if (space != cachedSpace)
        {
            endInteraction (false);

            if (self == nullptr)
                return;

            cachedSpace = space;
        }
    }

    // 2. The selected band's entry follows the decay, the light and its node. A selection stays
    //    after every click on a node, so this runs on most idle frames: it must cost nothing
    //    while none of them moves (the entry repaints itself when its value or look changes).
    if (selectedBand >= 0 && entries[(size_t) selectedBand] != nullptr)
    {
        if (updateTargetText())
            repaint();

        applyEntryLook (selectedBand);

        if (! entries[(size_t) selectedBand]->isEditing())
            positionEntry();
    }

    // 3. Values.
    readProcessor();

    // 4. Palette.
    palette.update (lightKey, lightTint, lightGlow, glowFlag);

    // 5. Analysis.
    auto& fifo = processor.getLightFifo();

    // A drain takes the samples away: only one display of the processor may drain, or two would each
    // show half of the audio. Any other display lets its light settle.
    if (! processor.consumesPublishedValues (*this))
    {
        if (! reducedMode)
            analysis.analyse (processor.getPublishedSampleRate(), elapsedMs);
    }
    else if (! reducedMode)
    {
        analysis.frame (fifo, processor.getPublishedSampleRate(), elapsedMs);
    }
    else
    {
        // Nothing is analysed, but the ring is kept empty so that the light resumes with the
        // present signal rather than with what piled up while it was off.
        analysis.drain (fifo);
        analysis.discardPending();
    }

    // 6. Silence.
    if (analysis.largestDisplayedLevel() <= 0.003f)
        quietMs = juce::jmin (quietMs + elapsedMs, 1.0e12);
    else
        quietMs = 0.0;

    // 7. Light image.
    auto rowScrolled = false;

    if (! bypassed && ! isLightStill() && freezeAmount <= 0.9f)
    {
        const auto wasLit = ! history.getLitBounds().isEmpty();
        const auto rows = history.advance (analysis.displayedLevels(), palette, nimb::ui::nominalFramesIn (elapsedMs));
        rowsScrolled += rows;
        // A light dark everywhere scrolls for a while after the window opens; nothing shows it.
        rowScrolled = rows > 0 && (wasLit || ! history.getLitBounds().isEmpty());
    }

    // 8. Repaint gating.
    gateRepaint (rowScrolled);
}

// Repaints follow what the frame changed. Pointer, wheel and key edits repaint where they happen
// (a node under a resting pointer or a held drag shows nothing new per frame), and a picture that
// has not changed is never painted again: an idle display costs nothing.
void LightField::gateRepaint (bool rowScrolled)
{
    auto changed = rowScrolled || silhouetteMoved();

    // The band stepped by the wheel or keys stays lit until its coalesced gesture has ended.
    if (steppingBand >= 0 && ! coalescer.isGestureOpen())
    {
        steppingBand = -1;
        changed = true;
    }

    const auto duckThreshold = reducedMode ? 0.05f : 0.003f;

    if (changed || std::abs (decaySeconds - lastDecay) > 0.0005f || std::abs (mixPercent - lastMix) > 0.05f
        || std::abs (duckAmount - lastDuck) > duckThreshold || std::abs (freezeAmount - lastFreeze) > 0.003f
        || bypassed != lastBypassed)
        idleFrames = 0;

    if (idleFrames < idleThreshold)
    {
        ++frameRepaints;
        repaint();
    }

    idleFrames = juce::jmin (idleFrames, idleThreshold) + 1;
    lastDecay = decaySeconds;
    lastMix = mixPercent;
    lastDuck = duckAmount;
    lastFreeze = freezeAmount;
    lastBypassed = bypassed;
}

// The silhouette follows the analysis also while the light stands still (frozen, bypassed): a
// level that moved by a visible step since the last repaint asks for one.
bool LightField::silhouetteMoved()
{
    if (reducedMode)
        return false;

    const auto& levels = analysis.displayedLevels();
    auto moved = false;

    for (size_t i = 0; i < levels.size() && ! moved; ++i)
        moved = std::abs (levels[i] - paintedLevels[i]) > silhouetteStep;

    if (moved)
        std::copy (levels.begin(), levels.end(), paintedLevels.begin());

    return moved;
}

void LightField::rebuildFonts()
{
    const auto s = scale();

    if (s == fontsScale)
        return;

    fontsScale = s;
    // Texts that carry a value keep a legible size when the window is at its smallest.
    const auto legible = [s] (float designHeight) { return juce::jmax (plexa::minimumTextHeight, designHeight * s); };
    fonts.axis = plexa::brandFont (legible (9.0f), false).withExtraKerningFactor (0.04f);
    fonts.ratio = plexa::brandFont (legible (10.0f), false).withExtraKerningFactor (0.04f);
    fonts.valueLabel = plexa::brandFont (legible (12.0f), true);
    fonts.state = plexa::brandFont (legible (12.0f), true);
    fonts.caption = plexa::brandFont (legible (11.0f), true).withExtraKerningFactor (0.14f);
    fonts.bypassed = plexa::brandFont (13.0f, true).withExtraKerningFactor (0.3f);
}
} // namespace nimb::ui

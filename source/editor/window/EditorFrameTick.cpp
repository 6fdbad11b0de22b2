#include "editor/window/PluginEditor.h"

#include "editor/window/MeterBallistics.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "ui/PointerWindowOrder.h"

#include <cmath>

namespace
{
constexpr float selectorSlideRate = 0.32f; // share of the way per nominal frame
constexpr float selectorSettledDistance = 0.002f;
constexpr float displayFadeThreshold = 0.002f;
constexpr float staleLevelsMs = 300.0f;
} // namespace

// The tick: one animation and polling step per display frame.

void NimbReverbAudioProcessorEditor::onDisplayFrame()
{
    const auto now = plexa::ui::FrameWatchdog::nowSeconds();
    watchdog.lastVBlankSec = now;

    if (lastFrameTime >= 0.0 && now - lastFrameTime < minFrameInterval)
        return;

    lastFrameTime = now;

    if (isShowing())
        advanceFrame (now * 1000.0);
}

void NimbReverbAudioProcessorEditor::advanceFrame (double nowMs)
{
    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    const auto dt = (float) (lastTickMs > 0.0 ? juce::jlimit (0.0, 100.0, nowMs - lastTickMs) : 16.7);
    lastTickMs = nowMs;

    // Another instance's window may lie under this one; the pointer's input belongs to the one on top.
    plexa::ui::bringToFrontUnderPointer (*this);

    if (const auto space = rawIndex (nimb::param::space); space != light.getLastSpace())
    {
        applyLight (space);

        if (self == nullptr)
            return;
    }

    if (wake.isActive())
    {
        wake.advance (dt);
        applyWakeVisuals();
        waking = wake.isActive();
        repaint();
    }
    else if (waking)
    {
        applyWakeVisuals();
        waking = false;
        repaint();
    }

    if (atmosphere.advance (dt))
        repaint(); // a resize has rested: its background can be rendered

    if (light.advance (dt))
    {
        pushLight();
    }

    updatePredelayReadout();
    followProcessorState();
    followPresetState();

    if (self == nullptr)
        return;

    display->frameTick (dt);

    if (self == nullptr)
        return;

    advanceSelectors (dt);
    advanceMeters (dt);
}

void NimbReverbAudioProcessorEditor::updatePredelayReadout()
{
    auto& tree = processor.getParameterTree();
    const auto next = nimb::ui::PredelayReadout::from (rawIndex (nimb::param::predelaySync), processor.getHostBpm(),
                                                       tree.getRawParameterValue (nimb::param::predelay)->load());

    if (next.differsFrom (readout))
    {
        readout = next;
        barPanel.repaint (readoutRect);
    }
}

void NimbReverbAudioProcessorEditor::followProcessorState()
{
    auto& tree = processor.getParameterTree();
    heroKnobs[0]->setDormant (readout.syncActive, predelaySyncMessage);

    const auto duckOff = tree.getRawParameterValue (nimb::param::duckAmount)->load() <= 0.0f;
    upperKnobs[1]->setDormant (duckOff, attackDormantMessage);
    upperKnobs[2]->setDormant (duckOff, releaseDormantMessage);

    // The pair lights the processor's slot; out of date after a switch from elsewhere, and when the window
    // opens on a session restored with B active (both still unlit).
    const auto usingB = processor.isUsingB();

    if (slotAButton.getToggleState() == usingB || slotBButton.getToggleState() != usingB)
    {
        slotAButton.setToggleState (! usingB, juce::dontSendNotification);
        slotBButton.setToggleState (usingB, juce::dontSendNotification);
    }

    if (lockButton.getToggleState() != processor.isMixLocked())
        lockButton.setToggleState (processor.isMixLocked(), juce::dontSendNotification);
}

void NimbReverbAudioProcessorEditor::advanceSelectors (float dtMs)
{
    for (auto* selector : { static_cast<nimb::ui::CoordinatedSelector*> (spaceSelector.get()),
                            static_cast<nimb::ui::CoordinatedSelector*> (eraSelector.get()),
                            &card->getIntervalSelector() })
    {
        const auto target = (float) selector->getSelectedIndex();

        if (std::abs (target - selector->highlightPos) > selectorSettledDistance)
        {
            selector->highlightPos += (target - selector->highlightPos) * nimb::ui::approachOver (selectorSlideRate, dtMs);
            selector->repaint();
        }
    }
}

void NimbReverbAudioProcessorEditor::advanceMeters (float dtMs)
{
    using nimb::dsp::Meters;
    auto& meters = processor.getMeters();

    // A host that stops calling the processor (its transport stopped) publishes nothing more, and the
    // levels last published would keep the meters lit: after a while without a block they fall.
    const auto blocks = processor.getProcessedBlockCount();
    msSinceProcessed = blocks != lastProcessedBlocks ? 0.0f : msSinceProcessed + dtMs;
    lastProcessedBlocks = blocks;
    const auto stale = msSinceProcessed >= staleLevelsMs;

    // The peaks hold the highest level since they were last taken; a second editor only looks, or
    // the two would each miss the transients the other took.
    const auto reads = processor.consumesPublishedValues (*this);
    const auto peakOf = [reads, stale] (nimb::dsp::PeakSinceRead& peak)
    {
        const auto level = reads ? peak.take() : peak.look();
        return stale ? Meters::floorDb : level;
    };
    const auto rmsOf = [stale] (const std::atomic<float>& rms) { return stale ? Meters::floorDb : Meters::read (rms); };

    if (nimb::ui::advanceMeter (inMeter, peakOf (meters.inPeakDb), rmsOf (meters.inRmsDb), dtMs))
        inMeter.repaint();

    if (nimb::ui::advanceMeter (outMeter, peakOf (meters.outPeakDb), rmsOf (meters.outRmsDb), dtMs))
        outMeter.repaint();
}

NimbReverbAudioProcessorEditor::WakeGroup NimbReverbAudioProcessorEditor::wakeGroup (int stage)
{
    switch (stage)
    {
        case 0: return { spaceSelector.get(), &presetBox, &slotAButton, &slotBButton, &copyButton, &freezeButton, &bypassButton };
       #if KALDER_UPDATE_CHECK
        case 1: return { &inMeter, &outMeter, updateNotice.get(), updateCheckNote.get() };
       #else
        case 1: return { &inMeter, &outMeter };
       #endif
        case 2: return { &barPanel };
        case 3: return { upperKnobs[0].get(), upperKnobs[1].get(), upperKnobs[2].get(), upperKnobs[3].get(),
                         upperKnobs[4].get(), upperKnobs[5].get(), upperKnobs[6].get() };
        default: return { eraSelector.get(), bottomKnobs[0].get(), bottomKnobs[1].get(), bottomKnobs[2].get(),
                          &lockButton, &optionsButton };
    }
}

void NimbReverbAudioProcessorEditor::applyWakeVisuals()
{
    for (int stage = 0; stage < nimb::ui::WakeAnimation::stages; ++stage)
    {
        const auto progress = wake.stage (stage);

        for (auto* component : wakeGroup (stage))
        {
            if (component == nullptr)
                continue;

            if (component->getAlpha() != progress.alpha)
                component->setAlpha (progress.alpha);

            if (stage != 1)
                component->setTransform (progress.offset > 0.01f ? juce::AffineTransform::translation (0.0f, progress.offset)
                                                                  : juce::AffineTransform());
        }
    }

    // The display fades with the meters' stage, its light with the background.
    const auto frameAlpha = wake.stage (1).alpha;
    const auto fieldAlpha = wake.backgroundAlpha() * frameAlpha;

    if (std::abs (fieldAlpha - displayFieldAlpha) > displayFadeThreshold || std::abs (frameAlpha - displayFrameAlpha) > displayFadeThreshold)
    {
        displayFieldAlpha = fieldAlpha;
        displayFrameAlpha = frameAlpha;
        display->setFade (fieldAlpha, frameAlpha);
    }
}

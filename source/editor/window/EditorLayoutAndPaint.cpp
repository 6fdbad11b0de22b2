/*
 * Places every child of the editor from one computed layout and paints what belongs to the window
 * itself: background, row rules, strip divider, title and footer logo. resized builds the layout
 * from the window size, gives each control its bounds and UI scale, then invalidates the
 * atmosphere. paint reads that same stored layout, so it shows the sizes of the last resized call.
 * Knob arrays are paired by index with layout areas, so their order must match the areas' order.
 */
#include "editor/window/PluginEditor.h"

#include "editor/window/KalderLogo.h"
#include "glass/BrandFont.h"
#include "glass/Palette.h"

// Layout and painting of the window.

void NimbReverbAudioProcessorEditor::resized()
{
    // A resize asked for while interactions are ending (a host answering a gesture's end) is laid
    // out all the same: it comes only once, and the window already has its new size.
    juce::Component::SafePointer<NimbReverbAudioProcessorEditor> self (this);
    // endInteractions can end with this editor deleted; the SafePointer sees that, and returning
    // here keeps the code below from touching freed members.
    endInteractions();
    if (self == nullptr)
        return;

    // Stored as a member, because paint, paintTitle, paintFooterLogo and atmosphereScene all read
    // it later.
    layout = nimb::ui::EditorLayout::forSize (getWidth(), getHeight());
    const auto s = layout.scale;

    spaceSelector->setBounds (layout.spaceSelector);
    presetBox.setBounds (layout.presetBox);
    slotAButton.setBounds (layout.slotA);
    slotBButton.setBounds (layout.slotB);
    copyButton.setBounds (layout.copy);
    freezeButton.setBounds (layout.freeze);
    bypassButton.setBounds (layout.bypass);

    // The reserves first: the display lays itself out from them when its bounds change.
    display->setUiScale (juce::jmax (s, 0.05f));
    display->setMeterReserve (layout.displayMeterReserve);
    display->setBottomReserve (layout.displayBottomReserve);
    display->setBounds (layout.body);
   #if KALDER_UPDATE_CHECK
    // The notices sit over the plot, converted from display-local to editor coordinates, so they
    // must be placed after the display's bounds are set.
    updateNotice->placeIn (display->getPlotBounds() + display->getPosition().toFloat(), s);
    updateCheckNote->placeIn (display->getPlotBounds() + display->getPosition().toFloat(), s);
   #endif
    inMeter.setBounds (layout.inMeter);
    outMeter.setBounds (layout.outMeter);

    barPanel.setBounds (layout.barPanel);
    // Computed from the panel's local bounds (origin 0, 0), so the card, sync box and hero knob
    // rectangles are relative to the bar panel.
    const auto bar = nimb::ui::BarPanel::layoutFor (barPanel.getLocalBounds(), s);
    readoutRect = bar.readout;
    card->setUiScale (s);
    card->setBounds (bar.card);
    syncBox.setBounds (bar.syncBox);

    // Indexing assumes bar.heroKnobs holds at least as many rectangles as there are hero knobs.
    for (size_t i = 0; i < heroKnobs.size(); ++i)
    {
        heroKnobs[i]->setUiScale (s);
        heroKnobs[i]->setBounds (bar.heroKnobs[i]);
    }

    // upperStrip has seven areas, so upperKnobs must hold no more than seven knobs, in strip
    // order.
    for (size_t i = 0; i < upperKnobs.size(); ++i)
    {
        upperKnobs[i]->setUiScale (s);
        upperKnobs[i]->setBounds (layout.upperStrip[i]);
    }

    eraSelector->setBounds (layout.eraSelector);
    // Bottom knobs are matched in this order: the first to width, the second to mix, the third to
    // output.
    const std::array<juce::Rectangle<int>, 3> bottomAreas { layout.width, layout.mix, layout.output };

    for (size_t i = 0; i < bottomKnobs.size(); ++i)
    {
        bottomKnobs[i]->setUiScale (s);
        bottomKnobs[i]->setBounds (bottomAreas[i]);
    }

    lockButton.setBounds (layout.lock);
    optionsButton.setBounds (layout.options);

    // The atmosphere was prepared at the old size; invalidating it makes the next paint build it
    // again.
    atmosphere.invalidate();
    repaint();
}

void NimbReverbAudioProcessorEditor::paint (juce::Graphics& g)
{
    ++paintCount;
    // The device pixel density is held within 1 to 3, so a density of 4 prepares the atmosphere at
    // 3.
    const auto ps = juce::jlimit (1.0f, 3.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    atmosphere.prepare (atmosphereScene (ps));

    // Drawn in layers: the field colour over the whole window, the glass colour over the body,
    // then the atmosphere at the wake's background alpha.
    g.fillAll (plexa::glass::field);
    g.setColour (plexa::glass::glassBg);
    g.fillRect (layout.body);

    atmosphere.composite (g, wake.backgroundAlpha());

    // Each row boundary gets a two-pixel rule: a near-opaque line (0xe6 of 255) with a faint white
    // line (0x0e) under it.
    for (const auto y : { layout.header.getBottom(), layout.strip1.getY(), layout.strip2.getY() })
    {
        g.setColour (plexa::glass::line.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (0, y, getWidth(), 1);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0e));
        g.fillRect (0, y + 1, getWidth(), 1);
    }

    paintTitle (g, wake.stage (0).alpha);

    const auto& strip = layout.strip1;
    // Three sevenths of the seven-knob strip, between the third and fourth knobs; a 1100 px strip
    // starting at 0 puts it at 3300 / 7 = 471 with integer division.
    const auto dividerX = strip.getX() + (3 * strip.getWidth()) / 7;

    // The divider is inset 10 px at both ends, so it is drawn only when the strip is taller than
    // 20 px.
    if (strip.getBottom() - 10 > strip.getY() + 10)
    {
        g.setColour (plexa::glass::lineSoft);
        g.fillRect (dividerX, strip.getY() + 10, 1, strip.getHeight() - 20);
    }

    paintFooterLogo (g, wake.stage (4).alpha);
}

void NimbReverbAudioProcessorEditor::paintTitle (juce::Graphics& g, float alpha)
{
    const auto s = layout.scale;
    const auto& header = layout.header;
    // The title box starts 14 and 8 scaled pixels in from the header's corner, is 224 scaled
    // pixels wide, and its height loses 16 scaled pixels, clamped at zero.
    const juce::Rectangle<float> area ((float) header.getX() + 14.0f * s, (float) header.getY() + 8.0f * s,
                                       224.0f * s, juce::jmax (0.0f, (float) header.getHeight() - 16.0f * s));
    auto textLeft = area.getX();
    const auto& logo = kalder::logo();

    if (logo.isValid() && alpha > 0.001f)
    {
        const auto height = juce::jmin (area.getHeight(), 22.0f * s);
        // The width keeps the image's aspect ratio; jmax guards a zero-height image against
        // division by zero.
        const auto width = height * (float) logo.getWidth() / (float) juce::jmax (1, logo.getHeight());
        const juce::Rectangle<float> target (area.getX(), area.getCentreY() - height / 2.0f, width, height);
        g.setOpacity (0.9f * alpha);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logo, target, juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
        // The title text starts 10 scaled pixels right of the logo; when no logo is drawn it
        // starts at the box's left edge.
        textLeft = target.getRight() + 10.0f * s;
    }

    const auto boxRight = area.getX() + 224.0f * s - 6.0f;
    g.setColour (plexa::glass::textDim.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
    g.setFont (plexa::brandFont (10.0f * s, true).withExtraKerningFactor (0.28f));
    // The width is clamped at zero for when the logo pushes textLeft past the box's right edge;
    // the last argument allows an ellipsis when the text does not fit.
    g.drawText ("NIMB REVERB", juce::Rectangle<float> (textLeft, area.getY(), juce::jmax (0.0f, boxRight - textLeft), area.getHeight()),
                juce::Justification::centredLeft, true);
}

void NimbReverbAudioProcessorEditor::paintFooterLogo (juce::Graphics& g, float alpha)
{
    const auto& logo = kalder::logo();

    if (! logo.isValid() || alpha <= 0.001f)
        return;

    auto slot = layout.logoSlot;
    // Trims a 6 px scaled margin from the left, never more than the slot's whole width.
    slot.removeFromLeft (juce::jmin (slot.getWidth(), juce::roundToInt (6.0f * layout.scale)));

    if (slot.isEmpty())
        return;

    g.setOpacity (0.9f * alpha);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The logo is aligned to the slot's right edge and centred vertically, and is only scaled
    // down, never enlarged.
    g.drawImage (logo, slot.toFloat(), juce::RectanglePlacement::xRight | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize);
    g.setOpacity (1.0f);
}

/*
 * Paints a compact level meter whose owner writes the public level, hold and colour fields and
 * then repaints. paint lays out a name strip, a readout strip and two bars between them. paintBar
 * maps each smoothed level through levelFraction onto a gradient fill, and readoutText caches the
 * hold reading until holdDb changes.
 */
#include "FlatMeter.h"

#include "BrandFont.h"

#include <cmath>

namespace plexa::glass
{
FlatMeter::FlatMeter (const juce::String& meterName)
    : name (meterName),
      labelFont (brandFont (minimumTextHeight, true).withExtraKerningFactor (0.1f)),
      readoutFont (brandFont (minimumTextHeight, false))
{
    setTitle (meterName + " level meter");
    setDescription ("Peak and RMS level in dB");
}

// Blends hue, saturation and brightness separately and keeps base's alpha.
juce::Colour FlatMeter::tintToward (juce::Colour base, juce::Colour target, float amount)
{
    float baseHue, baseSat, baseBri, targetHue, targetSat, targetBri;
    base.getHSB (baseHue, baseSat, baseBri);
    target.getHSB (targetHue, targetSat, targetBri);

    // Wraps the hue gap into (-0.5, 0.5]: base 0.9 and target 0.2 give -0.7, which becomes 0.3.
    auto hueDistance = targetHue - baseHue;
    while (hueDistance > 0.5f)   hueDistance -= 1.0f;
    while (hueDistance <= -0.5f) hueDistance += 1.0f;

    const auto hue = baseHue + amount * hueDistance;

    // floor brings the hue back into [0, 1): with amount 0.5 the example above reaches 1.05 and
    // draws as 0.05.
    return juce::Colour::fromHSV (hue - std::floor (hue),
                                  baseSat + amount * (targetSat - baseSat),
                                  baseBri + amount * (targetBri - baseBri),
                                  base.getFloatAlpha());
}

float FlatMeter::levelFraction (float levelDb) const
{
    // Clamps to the meter's range and maps it linearly onto 0..1; with the defaults -60 and 6, -27
    // dB gives 33 / 66 = 0.5.
    return (juce::jlimit (floorDb, topDb, levelDb) - floorDb) / (topDb - floorDb);
}

void FlatMeter::paintBar (juce::Graphics& g, juce::Rectangle<float> barArea, float levelDb, bool isPeak) const
{
    g.setColour (meterTrack);
    g.fillRoundedRectangle (barArea, 2.5f);

    const auto fillTop = barArea.getBottom() - levelFraction (levelDb) * barArea.getHeight();
    const auto fillHeight = juce::jmax (barArea.getBottom() - fillTop, 0.0f);

    // Fills of a pixel or less are skipped, so a quiet meter draws only its track.
    if (fillHeight <= 1.0f)
        return;

    // The gradient spans the whole bar, so a rising level reveals ever brighter colour.
    g.setGradientFill (juce::ColourGradient (tint.withAlpha (isPeak ? 1.0f : 0.55f), barArea.getX(), barArea.getY(),
                                             meterLo.withAlpha (isPeak ? 1.0f : 0.65f), barArea.getX(), barArea.getBottom(),
                                             false));
    // Inset one pixel on each side, with a smaller corner, so the track shows around the fill.
    g.fillRoundedRectangle (barArea.getX() + 1.0f, fillTop, juce::jmax (barArea.getWidth() - 2.0f, 0.0f), fillHeight, 2.0f);
}

const juce::String& FlatMeter::readoutText()
{
    // holdTextDb starts at 1e9, so the first call always formats; after that the string is rebuilt
    // only when the hold changes.
    if (holdDb != holdTextDb)
    {
        holdTextDb = holdDb;
        holdText = holdDb <= -90.0f ? juce::String ("-inf") : juce::String (holdDb, 1);
    }

    return holdText;
}

void FlatMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto innerW = juce::jmax (w - 4.0f, 0.0f);

    const auto labelH = juce::jmin (juce::jmax (h, 0.0f), 16.0f);
    g.setColour (textDim);
    g.setFont (labelFont);
    g.drawText (name, juce::Rectangle<float> (2.0f, 0.0f, innerW, labelH), juce::Justification::centred, true);

    const auto readoutH = juce::jmin (h - labelH, 14.0f);
    g.setColour (textDim);
    g.setFont (readoutFont);
    g.drawText (readoutText(),
                juce::Rectangle<float> (2.0f, h - readoutH, innerW, readoutH), juce::Justification::centred, true);

    const auto barH = juce::jmax (h - labelH - readoutH - 8.0f, 0.0f);
    const auto top = labelH + 4.0f;
    const auto bottom = top + barH;
    // A 40 px meter gives 36 inner, a 19.38 peak bar, a 3 px gap and a 13.62 RMS bar.
    const auto peakW = juce::jmax (0.58f * innerW - 1.5f, 0.0f);
    const auto gap = juce::jmin (innerW - peakW, 3.0f);
    const juce::Rectangle<float> peakBar (2.0f, top, peakW, barH);
    const juce::Rectangle<float> rmsBar (peakBar.getRight() + gap, top, juce::jmax (innerW - peakW - gap, 0.0f), barH);

    paintBar (g, peakBar, smoothPeakDb, true);
    paintBar (g, rmsBar, smoothRmsDb, false);

    if (lit)
    {
        g.setColour (lineSoft);

        for (const auto levelDb : { -12.0f, -24.0f, -48.0f })
        {
            const auto y = bottom - levelFraction (levelDb) * barH - 0.5f;
            g.drawLine (2.0f, y, 2.0f + innerW, y, 1.0f);
        }

        g.setColour (line.withAlpha ((juce::uint8) 0xb2));
        g.drawRoundedRectangle (0.5f, top - 1.0f, juce::jmax (innerW + 3.0f, 0.0f), juce::jmax (barH + 2.0f, 0.0f), 3.5f, 1.0f);
    }

    // The hold line is drawn whether or not the meter is lit, across both bars.
    const auto holdY = bottom - levelFraction (holdDb) * barH;
    g.setColour (meterPeak.withAlpha ((juce::uint8) 0xf2));
    g.drawLine (2.0f, holdY, rmsBar.getRight(), holdY, 1.6f);
}
} // namespace plexa::glass

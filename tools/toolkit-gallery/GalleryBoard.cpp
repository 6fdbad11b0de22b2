/*
 * Lays out one board that shows the toolkit's colours, painted surfaces and live components in
 * captioned sections stacked top to bottom. The constructor sets the accent looks, calls
 * buildSections and sizes the board from the sections' heights. buildSections creates every child
 * and registers each section's caption, height and layout callback. resized walks the sections in
 * order, stores each one's bounds and runs its layout, and paint draws the title and every caption
 * from those stored bounds, so captions land correctly only after resized has run.
 */
#include "GalleryBoard.h"

#include "InteractionElements.h"

#include "glass/AtmosphericGround.h"
#include "glass/BrandFont.h"
#include "glass/GlassSurfaces.h"
#include "glass/Palette.h"
#include "glass/TactileCap.h"

namespace
{
// The 40 px band under the top margin holds the title and is counted in both the constructor and
// resized, which must agree.
constexpr int margin = 24;
constexpr int captionHeight = 22;
constexpr int sectionGap = 18;

const juce::Colour blueAccent { 0xff3d8bff }, blueAccentHi { 0xff7fb2ff };
const juce::Colour amberAccent { 0xffffb06b }, amberAccentHi { 0xffffd09e };

struct Swatch
{
    const char* name;
    juce::Colour colour;
};

// Swatches are shown in this order, row by row, six to a row.
std::vector<Swatch> paletteSwatches()
{
    using namespace plexa;
    return { { "field", glass::field }, { "glassBg", glass::glassBg }, { "bar", glass::bar },
             { "chip", glass::chip }, { "chipHi", glass::chipHi }, { "line", glass::line },
             { "lineSoft", glass::lineSoft }, { "textHi", glass::textHi }, { "textMid", glass::textMid },
             { "textDim", glass::textDim }, { "textFaint", glass::textFaint }, { "textOnLight", glass::textOnLight },
             { "meterLo", glass::meterLo }, { "meterHi", glass::meterHi }, { "meterPeak", glass::meterPeak },
             { "meterTrack", glass::meterTrack }, { "waveLo", glass::waveLo }, { "waveHi", glass::waveHi },
             { "colours::background", colours::background }, { "colours::panel", colours::panel },
             { "colours::panelRaised", colours::panelRaised }, { "colours::line", colours::line },
             { "colours::text", colours::text }, { "colours::textBright", colours::textBright },
             { "colours::textDim", colours::textDim }, { "colours::accent", colours::accent },
             { "colours::accentWarm", colours::accentWarm }, { "colours::accentAmber", colours::accentAmber },
             { "colours::accentDeep", colours::accentDeep }, { "meter::rms", theme::meter::rms },
             { "meter::track", theme::meter::track }, { "meter::tick", theme::meter::tick },
             { "graph::grid", theme::graph::grid }, { "graph::gridZero", theme::graph::gridZero },
             { "graph::curve", theme::graph::curve }, { "graph::curveFill", theme::graph::curveFill },
             { "graph::backdrop", theme::graph::backdrop }, { "accentFamily::eq", theme::accentFamily::eq },
             { "accentFamily::modulation", theme::accentFamily::modulation } };
}

/** Lays components left to right in equal cells of the given width. */
template <typename Components>
void layoutRow (juce::Rectangle<int> area, const Components& components, int cellWidth, int gap = 12)
{
    for (auto* component : components)
    {
        component->setBounds (area.removeFromLeft (cellWidth));
        area.removeFromLeft (gap);
    }
}
} // namespace

// A painted tile: a non-empty caption takes a 14 px strip along the bottom and the painter gets
// the rest; with an empty caption the painter gets the whole tile.
class GalleryBoard::Tile : public juce::Component
{
public:
    Tile (juce::String tileCaption, std::function<void (juce::Graphics&, juce::Rectangle<float>)> tilePainter)
        : caption (std::move (tileCaption)), painter (std::move (tilePainter)) {}

    void paint (juce::Graphics& g) override
    {
        auto area = getLocalBounds().toFloat();

        if (caption.isNotEmpty())
        {
            g.setColour (plexa::glass::textFaint);
            g.setFont (plexa::brandFont (10.0f, false));
            g.drawText (caption, area.removeFromBottom (14.0f), juce::Justification::centred, true);
        }

        painter (g, area);
    }

private:
    juce::String caption;
    std::function<void (juce::Graphics&, juce::Rectangle<float>)> painter;
};

// The accent looks are set before buildSections, which hands slider pointers to them.
GalleryBoard::GalleryBoard()
{
    blueLook.setAccent (blueAccent, blueAccentHi);
    amberLook.setAccent (amberAccent, amberAccentHi);
    setLookAndFeel (&look);
    buildSections();

    // Height is the top margin plus the title band plus, per section, caption, height and gap,
    // then the bottom margin; the palette alone, 39 swatches in 7 rows of 36 px, gives 24 + 40 +
    // 22 + 252 + 18 + 24 = 380.
    auto height = margin + 40;
    for (const auto& section : sections)
        height += captionHeight + section.height + sectionGap;

    setSize (boardWidth, height + margin);
}

GalleryBoard::~GalleryBoard()
{
    // Children go before the looks they use.
    interaction.reset();
    owned.clear();
    setLookAndFeel (nullptr);
}

// The returned reference stays valid while owned grows, because each tile lives behind its own
// unique_ptr; the layout callbacks keep these references.
GalleryBoard::Tile& GalleryBoard::addTile (juce::String caption,
                                           std::function<void (juce::Graphics&, juce::Rectangle<float>)> painter)
{
    auto tile = std::make_unique<Tile> (std::move (caption), std::move (painter));
    auto& ref = *tile;
    addAndMakeVisible (ref);
    owned.push_back (std::move (tile));
    return ref;
}

// Sliders run from 0 to 1 with the value set without notifying listeners; a null sliderLook leaves
// the slider to take its look from the board.
plexa::glass::FacedSlider& GalleryBoard::addSlider (juce::Slider::SliderStyle style, double value, juce::LookAndFeel* sliderLook)
{
    auto slider = std::make_unique<plexa::glass::FacedSlider> (style, juce::Slider::NoTextBox);
    slider->setRange (0.0, 1.0);
    slider->setValue (value, juce::dontSendNotification);
    slider->setLookAndFeel (sliderLook);
    auto& ref = *slider;
    addAndMakeVisible (ref);
    owned.push_back (std::move (slider));
    return ref;
}

// Bounds stay empty until resized fills them.
void GalleryBoard::addSection (juce::String caption, int height, std::function<void (juce::Rectangle<int>)> layout)
{
    sections.push_back ({ std::move (caption), height, std::move (layout), {} });
}

void GalleryBoard::buildSections()
{
    using namespace plexa::glass;

    // Palette
    {
        auto swatches = paletteSwatches();
        // Rows round up: 39 swatches give (39 + 5) / 6 = 7 rows.
        const auto rows = ((int) swatches.size() + 5) / 6;
        std::vector<Component*> tiles;

        for (const auto& swatch : swatches)
            tiles.push_back (&addTile ({}, [swatch] (juce::Graphics& g, juce::Rectangle<float> area)
            {
                auto chipArea = area.removeFromLeft (34.0f).reduced (2.0f);
                g.setColour (juce::Colour (0xff808080));
                // Grey behind the right half lets a translucent colour be judged against both the
                // board's field and grey.
                g.fillRect (chipArea.withTrimmedLeft (chipArea.getWidth() / 2)); // shows alpha against grey
                g.setColour (swatch.colour);
                g.fillRect (chipArea);
                g.setColour (line);
                g.drawRect (chipArea, 1.0f);
                g.setColour (textMid);
                g.setFont (plexa::brandFont (10.5f, false));
                g.drawText (juce::String (swatch.name), area.withTrimmedLeft (6.0f).withTrimmedBottom (area.getHeight() / 2),
                            juce::Justification::bottomLeft, true);
                g.setColour (textFaint);
                // The display string includes alpha, so the hex reads as eight digits after "0x".
                g.drawText ("0x" + swatch.colour.toDisplayString (true).toLowerCase(),
                            area.withTrimmedLeft (6.0f).withTrimmedTop (area.getHeight() / 2),
                            juce::Justification::topLeft, true);
            }));

        addSection ("Palette", rows * 36, [tiles] (juce::Rectangle<int> area)
        {
            for (size_t i = 0; i < tiles.size(); ++i)
                tiles[i]->setBounds (area.getX() + (int) (i % 6) * 176, area.getY() + (int) (i / 6) * 36, 170, 34);
        });
    }

    // Surfaces: lit pill, glass chip, hero readout
    {
        const auto red = juce::Colour (0xffff4a2b), redHi = juce::Colour (0xffff7861);
        std::vector<Component*> tiles {
            &addTile ("wet pill", [=] (auto& g, auto area) { drawWetPill (g, area.withSizeKeepingCentre (110, 30), red, redHi, 99.0f, false); }),
            &addTile ("wet pill, pressed", [=] (auto& g, auto area) { drawWetPill (g, area.withSizeKeepingCentre (110, 30), red, redHi, 99.0f, true); }),
            &addTile ("wet pill, blue", [=] (auto& g, auto area) { drawWetPill (g, area.withSizeKeepingCentre (110, 30), blueAccent, blueAccentHi, 8.0f, false); }),
            &addTile ("glass chip", [] (auto& g, auto area) { drawGlassChip (g, area.withSizeKeepingCentre (110, 30), 99.0f, false, false); }),
            &addTile ("chip, highlighted", [] (auto& g, auto area) { drawGlassChip (g, area.withSizeKeepingCentre (110, 30), 99.0f, true, false); }),
            &addTile ("chip, pressed", [] (auto& g, auto area) { drawGlassChip (g, area.withSizeKeepingCentre (110, 30), 8.0f, false, true); }),
        };
        auto& hero = addTile ("hero readout", [] (auto& g, auto area)
        {
            drawHeroReadout (g, area, "2.40", "S", textHi, 1.0f);
        });
        auto& heroSmall = addTile ("hero readout, 0.6, no unit", [] (auto& g, auto area)
        {
            drawHeroReadout (g, area, "-12.5", {}, juce::Colour (0xffff7861), 0.6f);
        });

        // The tile list is copied into the callback, while the two hero tiles are reached through
        // references to tiles owned by the board.
        addSection ("Lit pill, glass chip and hero readout", 90, [tiles, &hero, &heroSmall] (juce::Rectangle<int> area)
        {
            // Six cells of 110 px with 12 px gaps need 6 * 122 px; the wider hero tile and the
            // smaller one share the rest.
            layoutRow (area.removeFromLeft (6 * 122), tiles, 110);
            hero.setBounds (area.removeFromLeft (200));
            heroSmall.setBounds (area);
        });
    }

    // Atmospheric ground
    {
        const GroundSpec full { 0.06f, 0.55f, 0.25f, 0.12f, 0.35f, 0.2f, 0.012f, 0.5f, 0.38f, 0.45f };
        const GroundSpec soft { 0.03f, 0.3f, 0.0f, 0.0f, 0.15f, 0.12f, 0.008f, 0.3f, 0.3f, 0.0f };
        std::vector<Component*> tiles {
            &addTile ("ground, red key", [full] (auto& g, auto area)
                      { g.setColour (field); g.fillRect (area); paintGroundV3 (g, area, juce::Colour (0xffff4a2b), full); }),
            &addTile ("ground, blue key", [full] (auto& g, auto area)
                      { g.setColour (field); g.fillRect (area); paintGroundV3 (g, area, blueAccent, full); }),
            &addTile ("ground, violet key, soft", [soft] (auto& g, auto area)
                      { g.setColour (field); g.fillRect (area); paintGroundV3 (g, area, juce::Colour (0xffa070ff), soft); }),
            &addTile ("corner vignette 0.2 on textFaint", [] (auto& g, auto area)
                      { g.setColour (textFaint); g.fillRect (area); paintCornerVignette (g, area, 0.2f); }),
        };
        addSection ("Atmospheric ground", 190, [tiles] (juce::Rectangle<int> area)
        {
            layoutRow (area, tiles, 254, 14);
        });
    }

    // Knob caps and rotary knobs
    {
        std::vector<Component*> knobs;
        // The first red knob sits at zero: no value arc, only the pointer and the dot at the start.
        const std::pair<juce::LookAndFeel*, double> accents[] { { nullptr, 0.0 }, { &blueLook, 0.3 }, { &amberLook, 0.55 } };

        // Three accents times three sizes; each knob's value is 0.2 above the last, so the blue
        // knobs read 0.3, 0.5 and 0.7.
        for (const auto& [accentLook, firstValue] : accents)
        {
            auto value = firstValue;

            for (const auto size : { 56, 83, 104 })
            {
                auto& knob = addSlider (juce::Slider::RotaryHorizontalVerticalDrag, value, accentLook);
                value += 0.2;
                knob.setSize (size, size);
                knobs.push_back (&knob);
            }
        }

        auto& disabledKnob = addSlider (juce::Slider::RotaryHorizontalVerticalDrag, 0.6, nullptr);
        disabledKnob.setSize (83, 83);
        disabledKnob.setEnabled (false);
        knobs.push_back (&disabledKnob);

        auto& sprites = addTile ("cap sprites 12, 20, 32, 44", [] (auto& g, auto area)
        {
            auto x = area.getX();
            for (const auto size : { 12, 20, 32, 44 })
            {
                // The scale is at least 1, so sprites are rendered at the display's pixel density
                // and drawn back at the logical size, image width divided by scale.
                const auto scale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
                const auto image = renderTactileCap (size, capKeyColour (juce::Colour (0xffff4a2b)), scale);
                const auto side = (float) image.getWidth() / scale;
                g.drawImage (image, juce::Rectangle<float> (x, area.getCentreY() - side / 2, side, side));
                x += side + 4.0f;
            }
        });

        addSection ("Knobs of 56, 83 and 104 px in three accents, a disabled knob, bare cap sprites", 130,
                    [knobs, &sprites] (juce::Rectangle<int> area)
        {
            auto x = area.getX();
            for (auto* knob : knobs)
            {
                // Knobs are centred in a 120 px band: a 56 px knob sits 32 px below the section's
                // top.
                knob->setTopLeftPosition (x, area.getY() + (120 - knob->getHeight()) / 2);
                x += knob->getWidth() + 4;
            }
            // The sprite tile takes what is left of the row after the last knob and an 8 px gap.
            sprites.setBounds (x + 8, area.getY(), area.getRight() - x - 8, 120);
        });
    }

    // Buttons, combo box, labels, linear sliders
    {
        // Buttons toggle when clicked and are owned by the board; the raw pointer is kept for
        // layout.
        auto makeButton = [this] (const char* text, bool on, bool enabled) -> Component*
        {
            auto button = std::make_unique<juce::TextButton> (text);
            button->setClickingTogglesState (true);
            button->setToggleState (on, juce::dontSendNotification);
            button->setEnabled (enabled);
            auto* raw = button.get();
            addAndMakeVisible (raw);
            owned.push_back (std::move (button));
            return raw;
        };
        std::vector<Component*> buttons { makeButton ("FREEZE", false, true), makeButton ("BYPASS", true, true),
                                          makeButton ("A", true, false), makeButton ("COPY", false, false) };

        auto combo = std::make_unique<juce::ComboBox>();
        combo->addItemList ({ "1/4", "1/8", "1/16 dotted", "Off" }, 1);
        // Item ids start at 1, so id 2 selects "1/8".
        combo->setSelectedId (2, juce::dontSendNotification);
        auto* comboRaw = combo.get();
        addAndMakeVisible (comboRaw);
        owned.push_back (std::move (combo));

        auto label = std::make_unique<juce::Label> (juce::String(), "Plain label");
        auto* labelRaw = label.get();
        addAndMakeVisible (labelRaw);
        owned.push_back (std::move (label));

        // fromUTF8 reads the escaped bytes as UTF-8, so the label shows the intended non-ASCII
        // characters rather than a platform-dependent reading.
        auto utf8 = std::make_unique<juce::Label> (juce::String(), juce::String::fromUTF8 ("Predelay \xe2\x80\x94 250 ms \xc2\xb7 \xce\xbcs"));
        utf8->setFont (plexa::brandFont (13.0f, false));
        auto* utf8Raw = utf8.get();
        addAndMakeVisible (utf8Raw);
        owned.push_back (std::move (utf8));

        auto& valueKnob = addSlider (juce::Slider::RotaryHorizontalVerticalDrag, 0.35, nullptr);
        valueKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 80, 18);
        valueKnob.setTextValueSuffix (" s");
        valueKnob.setNumDecimalPlacesToDisplay (2);
        auto& tightKnob = addSlider (juce::Slider::RotaryHorizontalVerticalDrag, 0.7, nullptr);
        tightKnob.valueText = plexa::glass::SliderFace::ValueText::tight;
        tightKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 80, 16);
        tightKnob.setNumDecimalPlacesToDisplay (2);

        auto& wide = addSlider (juce::Slider::LinearHorizontal, 0.62, nullptr);
        auto& thin = addSlider (juce::Slider::LinearHorizontal, 0.3, nullptr);
        auto& disabled = addSlider (juce::Slider::LinearHorizontal, 0.5, nullptr);
        disabled.setEnabled (false);
        auto& upright = addSlider (juce::Slider::LinearVertical, 0.4, nullptr);
        auto& uprightBlue = addSlider (juce::Slider::LinearVertical, 0.85, &blueLook);

        addSection ("Buttons, combo box, labels, slider value boxes and linear sliders", 130,
                    [=, &valueKnob, &tightKnob, &wide, &thin, &disabled, &upright, &uprightBlue] (juce::Rectangle<int> area)
        {
            auto left = area.removeFromLeft (440);
            layoutRow (left.removeFromTop (34), buttons, 98, 8);
            left.removeFromTop (10);
            comboRaw->setBounds (left.removeFromTop (30).removeFromLeft (180));
            left.removeFromTop (10);
            auto labels = left.removeFromTop (24);
            labelRaw->setBounds (labels.removeFromLeft (120));
            utf8Raw->setBounds (labels);

            // Both value-box knobs take 96 px columns of 110 px height, leaving room below each
            // for its text box.
            valueKnob.setBounds (area.removeFromLeft (96).withHeight (110));
            tightKnob.setBounds (area.removeFromLeft (96).withHeight (110));
            area.removeFromLeft (16);
            auto sliders = area.removeFromLeft (280);
            wide.setBounds (sliders.removeFromTop (30));
            sliders.removeFromTop (12);
            thin.setBounds (sliders.removeFromTop (4));
            sliders.removeFromTop (16);
            disabled.setBounds (sliders.removeFromTop (24));
            area.removeFromLeft (20);
            upright.setBounds (area.removeFromLeft (30).withHeight (120));
            area.removeFromLeft (10);
            uprightBlue.setBounds (area.removeFromLeft (24).withHeight (120));
        });
    }

    // Level meters
    {
        // Each level sets the meter's peak, RMS and hold readings in dB; only the first is unlit.
        struct Level { const char* name; float peak, rms, hold; bool lit; };
        const Level levels[] { { "IN", -100.0f, -100.0f, -100.0f, false }, { "IN", -24.0f, -30.0f, -20.0f, true },
                               { "OUT", -12.0f, -18.0f, -9.5f, true }, { "OUT", -6.0f, -11.0f, -4.0f, true },
                               { "OUT", 0.0f, -5.0f, 0.0f, true }, { "OUT", 6.0f, 2.0f, 6.0f, true } };
        std::vector<Component*> meters;

        for (const auto& level : levels)
        {
            auto meter = std::make_unique<FlatMeter> (level.name);
            meter->lit = level.lit;
            meter->tint = level.lit ? FlatMeter::tintToward (meterHi, juce::Colour (0xffff4a2b)) : meterHi;
            meter->smoothPeakDb = meter->peakDb = level.peak;
            meter->smoothRmsDb = meter->rmsDb = level.rms;
            meter->holdDb = level.hold;
            meters.push_back (meter.get());
            addAndMakeVisible (*meter);
            owned.push_back (std::move (meter));
        }

        addSection ("Level meter: silent (unlit), -24, -12, -6, 0 and +6 dB", 170, [meters] (juce::Rectangle<int> area)
        {
            layoutRow (area, meters, 34, 22);
        });
    }

    // Segment selectors
    {
        const juce::StringArray labels { "HALL", "CHAMBER", "PLATE", "ROOM", "NIMB" };
        std::vector<Component*> rows;

        // Each selector gets its own choice parameter, kept in choices for the board's lifetime,
        // with an id numbered by the count so far (segment0, segment1, ...) and `index` as its
        // starting choice.
        auto addSelector = [this, &labels] (int index, bool vertical, const juce::String& title) -> SegmentSelector&
        {
            choices.push_back (std::make_unique<juce::AudioParameterChoice> ("segment" + juce::String (choices.size()),
                                                                             "Segment", labels, index));
            auto selector = std::make_unique<SegmentSelector> (*choices.back(), labels, vertical, title);
            auto& ref = *selector;
            addAndMakeVisible (ref);
            owned.push_back (std::move (selector));
            return ref;
        };

        // Five selectors, one per label, each starting on a different segment.
        for (int index = 0; index < labels.size(); ++index)
            rows.push_back (&addSelector (index, false, {}));

        auto& titled = addSelector (3, false, "ERA");
        titled.setLights (blueAccent, blueAccentHi);
        auto& halfway = addSelector (2, false, "PILL SLIDING FROM PLATE TOWARD ROOM");
        // 2.5 puts the highlight halfway between segment 2 (PLATE) and segment 3 (ROOM), as the
        // caption says.
        halfway.highlightPos = 2.5f;
        auto& upright = addSelector (1, true, {});
        upright.setLights (amberAccent, amberAccentHi);

        // 5 * 38 fits the five 30 px rows with an 8 px gap after each.
        addSection ("Segment selector, each segment lit; with caption; mid-slide; vertical", 5 * 38,
                    [rows, &titled, &halfway, &upright] (juce::Rectangle<int> area)
        {
            auto left = area.removeFromLeft (420);
            for (auto* row : rows)
            {
                row->setBounds (left.removeFromTop (30));
                left.removeFromTop (8);
            }
            area.removeFromLeft (30);
            auto middle = area.removeFromLeft (420);
            titled.setBounds (middle.removeFromTop (47));
            middle.removeFromTop (12);
            halfway.setBounds (middle.removeFromTop (47));
            area.removeFromLeft (30);
            upright.setBounds (area.removeFromLeft (110));
        });
    }

    // Value entry, shortcut sheet, tooltip and feel slider
    {
        // Held apart from owned so the destructor can drop it first.
        interaction = std::make_unique<InteractionElements>();
        addAndMakeVisible (*interaction);
        addSection ("Value entry, shortcut sheet, tooltip and feel slider", InteractionElements::preferredHeight,
                    [this] (juce::Rectangle<int> area) { interaction->setBounds (area); });
    }
}

// Mirrors the constructor's height sum: margins, title band, then each section's caption, height
// and gap, in the same order.
void GalleryBoard::resized()
{
    auto area = getLocalBounds().reduced (margin);
    area.removeFromTop (40);

    for (auto& section : sections)
    {
        area.removeFromTop (captionHeight);
        section.bounds = area.removeFromTop (section.height);
        section.layout (section.bounds);
        area.removeFromTop (sectionGap);
    }
}

void GalleryBoard::paint (juce::Graphics& g)
{
    using namespace plexa::glass;

    g.fillAll (field);

    g.setColour (textHi);
    g.setFont (plexa::brandFont (20.0f, true));
    g.drawText ("plexa toolkit", getLocalBounds().reduced (margin).removeFromTop (30), juce::Justification::centredLeft);

    g.setFont (plexa::brandFont (11.0f, true).withExtraKerningFactor (0.1f));

    for (const auto& section : sections)
    {
        // Each caption sits in the 16 px at the top of the 22 px strip above its section, with a 1
        // px rule 2 px below it.
        const auto captionArea = section.bounds.withY (section.bounds.getY() - captionHeight).withHeight (captionHeight - 6);
        g.setColour (textDim);
        g.drawText (section.caption.toUpperCase(), captionArea, juce::Justification::bottomLeft);
        g.setColour (lineSoft);
        g.fillRect (captionArea.getX(), captionArea.getBottom() + 2, captionArea.getWidth(), 1);
    }
}

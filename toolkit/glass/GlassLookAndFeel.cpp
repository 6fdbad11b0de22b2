/*
 * Draws the dark glass look for JUCE buttons, combo boxes, labels, popup menus and linear and
 * rotary sliders, mostly by laying shared glass surfaces down and putting accent-coloured light
 * over them. Colours that depend on the accent are set in setAccent, which the constructor calls
 * last. The slider caps come from a small least-recently-used cache of rendered sprites, one slot
 * per size, re-rendered when the accent key colour or the pixel scale changes. A disabled control
 * draws through a DisabledLayer, so its parts fade together as one group. Popup rows take their
 * size from the brand font, and closePopupMenus lets an owner close menus drawn by this look
 * before the look goes away.
 */
#include "GlassLookAndFeel.h"

#include "BrandFont.h"
#include "FocusRing.h"
#include "GlassCard.h"
#include "GlassSurfaces.h"
#include "Palette.h"
#include "TactileCap.h"

#include <cmath>

namespace plexa::glass
{
namespace
{
// Fully clear, opaque black and opaque white: bases that alpha() tints.
const juce::Colour transparent { 0x00000000 };
const juce::Colour black { 0xff000000 };
const juce::Colour white { 0xffffffff };

// Replaces the alpha with alpha8 on a 0–255 scale: 0xa6 (166) gives about 65% opacity, 0x59 (89)
// about 35%.
juce::Colour alpha (juce::Colour colour, int alpha8) { return colour.withAlpha ((juce::uint8) alpha8); }

/** Everything a disabled control draws goes through one faded layer, so overlapping parts
    fade as a whole instead of showing through each other. */
class DisabledLayer
{
public:
    // Decides once, at construction, whether the component is disabled; an enabled control draws
    // straight to the context with no layer.
    DisabledLayer (juce::Graphics& graphics, const juce::Component& component)
        : g (graphics), active (! component.isEnabled())
    {
        if (active)
            g.beginTransparencyLayer (GlassLookAndFeel::disabledOpacity);
    }

    // When it is declared after a ScopedSaveState in the same scope, it is destroyed first, so the
    // layer closes before the saved state is restored.
    ~DisabledLayer()
    {
        if (active)
            g.endTransparencyLayer();
    }

private:
    juce::Graphics& g;
    const bool active;

    JUCE_DECLARE_NON_COPYABLE (DisabledLayer)
};

// Float equality with both an absolute floor (the smallest normal float) and a relative
// tolerance of one epsilon of the larger magnitude.
bool sameScale (float a, float b)
{
    // NaN never equals anything, so a NaN scale always counts as changed; an infinity matches only
    // an equal infinity.
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    // Example: 2.0 and the next float above it (about 2.00000024) differ by one epsilon times 2,
    // so they match; 1.5 and 2.0 do not.
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}

juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angles run clockwise from twelve o'clock, with y pointing down: 0 gives the point straight
    // above the centre and half pi the point to its right, the same convention addCentredArc uses
    // for the arcs.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Path arcPath (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path arc;
    // Rotation 0 keeps from and to in the same angle frame as pointOnCircle, and the arc starts a
    // new sub-path.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return arc;
}

const juce::PathStrokeType roundedStroke (float width)
{
    // Curved joins and round ends, so arcs and chevrons have soft tips.
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

juce::Slider* owningSlider (const juce::Label& label)
{
    // Null when the label has no parent or its parent is not a Slider; this is how slider value
    // boxes are told apart from other labels.
    return dynamic_cast<juce::Slider*> (label.getParentComponent());
}

float physicalScale (juce::Graphics& g)
{
    // Never below 1, so drawCapSprite always divides by a non-zero scale.
    return juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
}
} // namespace

GlassLookAndFeel::GlassLookAndFeel()
{
    // Colours that do not depend on the accent. Editors, combo boxes and menus share the chip
    // fill, and their outlines are cleared so no default outline is drawn.
    setColour (juce::ResizableWindow::backgroundColourId, field);
    setColour (juce::Label::textColourId, textMid);
    setColour (juce::Label::textWhenEditingColourId, textHi);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxTextColourId, textHi);
    setColour (juce::TextEditor::backgroundColourId, chip);
    setColour (juce::TextEditor::outlineColourId, transparent);
    setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    setColour (juce::TextEditor::textColourId, textHi);
    setColour (juce::ComboBox::backgroundColourId, chip);
    setColour (juce::ComboBox::outlineColourId, transparent);
    setColour (juce::ComboBox::textColourId, textMid);
    setColour (juce::ComboBox::arrowColourId, textDim);
    setColour (juce::PopupMenu::backgroundColourId, chip);
    setColour (juce::PopupMenu::textColourId, textMid);
    // Passes the member defaults back in, so the accent-derived colour IDs are set through the
    // same path later accent changes take.
    setAccent (accent, accentHi);
}

void GlassLookAndFeel::setAccent (juce::Colour newAccent, juce::Colour newAccentHi)
{
    accent = newAccent;
    accentHi = newAccentHi;

    // The highlighted menu band is the accent at about 90% with light-surface text on it; text
    // selection is the accent at about 35%.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, alpha (accent, 0xe6));
    setColour (juce::PopupMenu::highlightedTextColourId, textOnLight);
    setColour (juce::TextEditor::highlightColourId, alpha (accent, 0x59));
    setColour (juce::CaretComponent::caretColourId, accent);
}

float GlassLookAndFeel::valueTypeFor (const juce::Component& component)
{
    return SliderFace::of (component).valueText == SliderFace::ValueText::tight ? 10.5f : 13.5f;
}

const juce::Image& GlassLookAndFeel::capSpriteFor (int size, float scale)
{
    // Sprites are tinted from the key colour derived from the accent. An accent change is
    // therefore noticed here by comparison, without clearing the cache.
    const auto key = capKeyColour (accent);

    // Each size has at most one slot. A hit is found by size alone, and a changed colour or scale
    // re-renders that slot in place.
    auto* slot = std::find_if (capSprites.begin(), capSprites.end(),
                               [size] (const CapSprite& sprite) { return sprite.size == size; });

    const auto found = slot != capSprites.end();

    // On a miss, the least recently used slot is reused; empty slots keep lastUse 0, so they go
    // first. Example: with all 24 slots filled, a 25th size overwrites the slot with the smallest
    // lastUse.
    if (! found)
        slot = std::min_element (capSprites.begin(), capSprites.end(),
                                 [] (const CapSprite& a, const CapSprite& b) { return a.lastUse < b.lastUse; });

    // sameScale rather than ==, so a last-bit difference in the reported scale does not re-render
    // the sprite.
    if (! found || slot->colour != key || ! sameScale (slot->scale, scale))
    {
        slot->size = size;
        slot->colour = key;
        slot->scale = scale;
        slot->image = renderTactileCap (size, key, scale);
    }

    // Stamps the slot as most recent. A later call may replace this slot's image, which is why the
    // reference lasts only until then.
    slot->lastUse = ++useCounter;
    return slot->image;
}

void GlassLookAndFeel::drawCapSprite (juce::Graphics& g, int size, juce::Point<float> centre)
{
    // The sprite is rendered at the physical scale and drawn back at logical size: a 40-pixel-wide
    // image at scale 2 covers 20 by 20 logical pixels, one image pixel per device pixel.
    const auto scale = physicalScale (g);
    const auto& sprite = capSpriteFor (size, scale);
    const auto logicalSide = (float) sprite.getWidth() / scale;

    // drawImage uses the current opacity, so it is reset to keep an earlier setOpacity from fading
    // the cap; a disabled layer still fades it as a whole.
    g.setOpacity (1.0f);
    g.drawImage (sprite, juce::Rectangle<float> (logicalSide, logicalSide).withCentre (centre));
}

//==============================================================================
void GlassLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The save state undoes the colours set below; the DisabledLayer declared after it closes
    // first on return.
    const juce::Graphics::ScopedSaveState saved (g);
    const DisabledLayer layer (g, button);

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    // Half the chip height makes the ends fully round: a 24-pixel button gives a 20-pixel chip
    // with corner 10. The backgroundColour argument is not used.
    const auto corner = juce::jmax (h - 4.0f, 0.0f) / 2.0f;

    // A toggled button is a lit pill, inset slightly more than the glass chip of an untoggled one;
    // jmax keeps sizes from going negative on tiny buttons.
    if (button.getToggleState())
        drawWetPill (g, { 2.6f, 2.6f, juce::jmax (w - 5.2f, 0.0f), juce::jmax (h - 5.2f, 0.0f) },
                     accent, accentHi, corner, shouldDrawButtonAsDown);
    else
        drawGlassChip (g, { 2.0f, 2.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f) },
                       corner, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // The focus ring sits 1.4 pixels outside the chip, and its corner grows by the same amount so
    // the outline follows the chip's curve.
    if (showsFocusRing (button))
    {
        g.setColour (alpha (accent, 0xa6));
        g.drawRoundedRectangle (0.6f, 0.6f, juce::jmax (w - 1.2f, 0.0f), juce::jmax (h - 1.2f, 0.0f),
                                juce::jmax ((h - 4.0f) / 2.0f + 1.4f, 0.0f), 1.2f);
    }
}

juce::Font GlassLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return brandFont (10.5f, true).withExtraKerningFactor (0.08f);
}

void GlassLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                       bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The text gets its own faded layer, separate from the background's, because JUCE calls
    // drawButtonText apart from drawButtonBackground.
    const DisabledLayer layer (g, button);

    g.setFont (getTextButtonFont (button, button.getHeight()));

    // Leaves 4 pixels on each side; jmax gives a button under 8 pixels wide a zero width rather
    // than a negative one.
    const auto textWidth = juce::jmax (button.getWidth() - 8, 0);
    const juce::Rectangle<int> textArea (4, 0, textWidth, button.getHeight());
    const auto text = button.getButtonText();

    if (button.getToggleState())
    {
        // A darker copy one pixel lower reads as text pressed into the lit surface.
        g.setColour (alpha (accent.darker (0.55f), 0x8c));
        drawButtonLabel (g, text, textArea.translated (0, 1));
        g.setColour (textOnLight);
    }
    else
    {
        // An untoggled button brightens its text while hovered or pressed.
        g.setColour (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? textHi : textMid);
    }

    // Drawn last, so the main text lies over the shadow copy.
    drawButtonLabel (g, text, textArea);
}

void GlassLookAndFeel::drawButtonLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    // The midline ellipsis is drawn, not set: where a desktop font stands in
    // for the brand font (Liberation Sans is JUCE's default wherever it is
    // installed) the glyph is missing and the options button showed an
    // empty box.
    if (text == juce::String::fromUTF8 ("\xe2\x8b\xaf"))
    {
        // Three dots stand in for the text: radius 6% of the height but not under 1.2, spaced 3.2
        // radii apart. Example: a 24-pixel area gives radius 1.44 and dots at -4.6, 0 and +4.6
        // pixels from the centre.
        const auto centre = area.toFloat().getCentre();
        const float radius = juce::jmax (1.2f, (float) area.getHeight() * 0.06f);
        const float spacing = radius * 3.2f;
        for (int dot = -1; dot <= 1; ++dot)
            g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre.translated ((float) dot * spacing, 0.0f)));
        return;
    }
    // One line at most; drawFittedText squeezes or truncates text that does not fit.
    g.drawFittedText (text, area, juce::Justification::centred, 1);
}

juce::Font GlassLookAndFeel::getPopupMenuFont()
{
    return brandFont (13.0f, false);
}

void GlassLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                     int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> r (0.8f, 0.8f, (float) width - 1.6f, (float) height - 1.6f);

    // isMouseOver(true) also counts the box's child label, so hovering over the text lights the
    // chip too.
    drawGlassChip (g, r, 8.0f, box.isMouseOver (true), isButtonDown);

    // hasKeyboardFocus(true) includes children, so the ring stays while the label's editor holds
    // the focus.
    if (box.hasKeyboardFocus (true))
    {
        g.setColour (alpha (accent, 0xa6));
        g.drawRoundedRectangle (r, 8.0f, 1.0f);
    }

    // A downward chevron, 8 pixels wide and 4.5 tall, centred 14 pixels in from the right edge;
    // the button geometry arguments are ignored.
    const auto cx = r.getRight() - 14.0f;
    const auto cy = r.getCentreY() + 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.5f);
    chevron.lineTo (cx + 4.0f, cy - 2.0f);
    g.setColour (textDim);
    g.strokePath (chevron, roundedStroke (1.6f));
}

juce::Font GlassLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return brandFont (10.5f, true).withExtraKerningFactor (0.06f);
}

void GlassLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto* slider = owningSlider (label);

    // Labels that do not belong to a slider keep JUCE's plain label drawing.
    if (slider == nullptr)
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    // While the value box is being edited its text editor shows instead.
    if (label.isBeingEdited())
        return;

    // A disabled value shows textHi at about 40% (0x66).
    g.setColour (label.isEnabled() ? textHi : alpha (textHi, 0x66));
    g.setFont (brandFont (valueTypeFor (*slider), true));
    // Justification and minimum horizontal scale still come from the label, so a long value is
    // squeezed before it is cut.
    g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(), 1,
                      label.getMinimumHorizontalScale());
}

juce::Font GlassLookAndFeel::getLabelFont (juce::Label& label)
{
    // Gives slider value boxes the same brand font drawLabel uses, so its size follows the
    // slider's SliderFace.
    if (const auto* slider = owningSlider (label))
        return brandFont (valueTypeFor (*slider), true);

    // Other labels keep their own font.
    return label.getFont();
}

juce::Label* GlassLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label and connects it to the slider; only its look changes here:
    // clear at rest, a chip with an accent outline while it is being edited.
    auto* box = juce::LookAndFeel_V4::createSliderTextBox (slider);

    box->setJustificationType (juce::Justification::centred);
    box->setColour (juce::Label::textColourId, textHi);
    box->setColour (juce::Label::backgroundColourId, transparent);
    box->setColour (juce::Label::outlineColourId, transparent);
    box->setColour (juce::Label::backgroundWhenEditingColourId, chip);
    box->setColour (juce::Label::outlineWhenEditingColourId, alpha (accent, 0x99));

    return box;
}

//==============================================================================
namespace
{
// Item text starts 26 pixels in, past the tick or icon centred 15 pixels in; 22 pixels on the
// right hold the submenu chevron.
constexpr int popupTextIndent = 26;
constexpr int popupArrowZone = 22;
constexpr float popupBandCorner = 5.0f;

juce::Font popupShortcutFont() { return brandFont (11.0f, false); }
juce::Font popupHeadingFont() { return brandFont (9.5f, true).withExtraKerningFactor (0.16f); }

// A soft 9-pixel halo at about 35% under a solid 4.2-pixel core.
void drawLitDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour)
{
    g.setColour (alpha (colour, 0x59));
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (centre));
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (4.2f, 4.2f).withCentre (centre));
}

// The shape points right at angle 0 and turns clockwise as the angle grows, so half pi points down
// and minus half pi points up.
void drawChevron (juce::Graphics& g, juce::Point<float> centre, float angle, juce::Colour colour)
{
    juce::Path chevron;
    chevron.startNewSubPath (-2.0f, -4.0f);
    chevron.lineTo (2.0f, 0.0f);
    chevron.lineTo (-2.0f, 4.0f);
    chevron.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    g.setColour (colour);
    g.strokePath (chevron, roundedStroke (1.5f));
}
} // namespace

void GlassLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Corner 0 fills the whole popup window.
    drawGlassCard (g, juce::Rectangle<int> (width, height).toFloat(), 0.0f);
}

void GlassLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                          bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                          const juce::String& text, const juce::String& shortcutKeyText,
                                          const juce::Drawable* icon, const juce::Colour* textColour)
{
    // A separator is a 1-pixel line across the middle, inset 10 pixels on each side.
    if (isSeparator)
    {
        g.setColour (line);
        g.fillRect (area.getX() + 10, area.getCentreY(), juce::jmax (area.getWidth() - 20, 0), 1);
        return;
    }

    // An inactive item never gets the band, even under the mouse.
    const auto lit = isHighlighted && isActive;

    if (lit)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (area.toFloat().reduced (4.0f, 1.0f), popupBandCorner);
    }

    // The first match wins: inactive, highlighted, an explicit item colour, ticked, then the
    // menu's text colour.
    const auto ink = ! isActive ? textFaint
                   : lit        ? findColour (juce::PopupMenu::highlightedTextColourId)
                   : textColour != nullptr ? *textColour
                   : isTicked   ? textHi
                                : findColour (juce::PopupMenu::textColourId);
    const auto marker = juce::Point<float> ((float) area.getX() + 15.0f, (float) area.getCentreY());

    // On the lit band, the dot takes the text ink so it stands out from the accent; a ticked item
    // shows no icon.
    if (isTicked)
        drawLitDot (g, marker, lit ? ink : accentHi);
    else if (icon != nullptr)
        icon->drawWithin (g, juce::Rectangle<float> (14.0f, 14.0f).withCentre (marker), juce::RectanglePlacement::centred, isActive ? 1.0f : 0.5f);

    // Without a submenu, only 12 pixels are kept on the right.
    auto textArea = area.withTrimmedLeft (popupTextIndent).withTrimmedRight (hasSubMenu ? popupArrowZone : 12);

    if (hasSubMenu)
        drawChevron (g, { (float) area.getRight() - 14.0f, (float) area.getCentreY() }, 0.0f, lit ? ink : textDim);

    // The shortcut is measured, rounded up, and right-aligned in exactly that width; then an
    // 8-pixel gap is removed before the item text takes the rest.
    if (shortcutKeyText.isNotEmpty())
    {
        const auto font = popupShortcutFont();
        const auto width = juce::roundToInt (std::ceil (font.getStringWidthFloat (shortcutKeyText)));
        g.setFont (font);
        g.setColour (lit ? ink : textDim);
        g.drawText (shortcutKeyText, textArea.removeFromRight (width), juce::Justification::centredRight, false);
        textArea.removeFromRight (8);
    }

    g.setFont (getPopupMenuFont());
    g.setColour (ink);
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);
}

void GlassLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    // JUCE makes a heading half as tall again as a row; the extra space goes above it, apart from the rows before.
    const auto font = popupHeadingFont();
    const auto heading = sectionName.toUpperCase();
    // Example: with 23-pixel rows, a heading about 34 pixels tall loses 11 pixels at the top,
    // leaving a row-high band for the text and the rule.
    const auto row = area.withTrimmedTop (area.getHeight() / 3);
    const auto textArea = row.withTrimmedLeft (14).withTrimmedRight (12);
    // The measured width gets 2 pixels to spare but never exceeds the text area, so a long name is
    // cut rather than pushed past the edge.
    const auto headingWidth = juce::jmin (textArea.getWidth(), juce::roundToInt (std::ceil (font.getStringWidthFloat (heading))) + 2);

    g.setFont (font);
    g.setColour (textDim);
    g.drawText (heading, textArea.withWidth (headingWidth), juce::Justification::centredLeft, true);

    // A soft rule runs on from the heading, as in the shortcut sheet.
    const auto ruleStart = textArea.getX() + headingWidth + 8;

    // The rule is drawn only when more than one pixel is left after the 8-pixel gap.
    if (textArea.getRight() - ruleStart > 1)
    {
        g.setColour (lineSoft);
        g.fillRect (ruleStart, row.getCentreY(), textArea.getRight() - ruleStart, 1);
    }
}

void GlassLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto area = juce::Rectangle<int> (width, height).toFloat();
    // The gradient is solid at the edge the arrow stands for and clear toward the rows, so items
    // fade out under it.
    const auto solid = glassBg, clear = alpha (glassBg, 0x00);

    g.setGradientFill ({ isScrollUpArrow ? solid : clear, 0.0f, area.getY(),
                         isScrollUpArrow ? clear : solid, 0.0f, area.getBottom(), false });
    g.fillRect (area);
    drawChevron (g, area.getCentre(), isScrollUpArrow ? -juce::MathConstants<float>::halfPi : juce::MathConstants<float>::halfPi, textDim);
}

void GlassLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                  int& idealWidth, int& idealHeight)
{
    // Separators are 50 wide, less than the 60-pixel minimum of any item row, and
    // popupSeparatorHeight tall.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = popupSeparatorHeight;
        return;
    }

    // A standard height of 0, which combo box menus pass, falls back to popupRowHeight.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : popupRowHeight;
    // The arrow zone is counted for every row, whether or not it has a submenu. Example: text 100
    // pixels wide gives 100 + 26 + 22 + 12 = 160.
    idealWidth = juce::roundToInt (std::ceil (getPopupMenuFont().getStringWidthFloat (text))) + popupTextIndent + popupArrowZone + 12;
}

int GlassLookAndFeel::getPopupMenuBorderSize() { return 4; }

void GlassLookAndFeel::closePopupMenus()
{
    // No manager instance means no modal component, so there is no menu to close.
    auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();

    if (modal == nullptr)
        return;

    // JUCE closes menus only all at once. A menu holds the input of the whole process, so while one drawn
    // by this look is open, no other window's menu can be: closing them all then closes only ours.
    for (int i = modal->getNumModalComponents(); --i >= 0;)
        if (auto* component = modal->getModalComponent (i); component != nullptr && &component->getLookAndFeel() == this)
        {
            // One match is enough, because dismissAllActiveMenus closes every open menu at once.
            juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
}

juce::PopupMenu::Options GlassLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // A standard height of 0 makes getIdealPopupMenuItemSize use popupRowHeight instead of the
    // box's height.
    return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label).withStandardItemHeight (0);
}

//==============================================================================
void GlassLookAndFeel::drawLinearSlider (juce::Graphics& g, int xInt, int yInt, int widthInt, int heightInt,
                                         float sliderPos, float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto horizontal = style == juce::Slider::LinearHorizontal;

    // Only the single-thumb linear styles are drawn here; two-value, three-value and bar styles go
    // to LookAndFeel_V4.
    if (! horizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, xInt, yInt, widthInt, heightInt,
                                                sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const juce::Graphics::ScopedSaveState saved (g);
    const DisabledLayer layer (g, slider);

    const auto x = (float) xInt, y = (float) yInt, w = (float) widthInt, h = (float) heightInt;
    constexpr float grooveWidth = 5.0f;

    // The groove is 8 pixels shorter than the slider's length but never under 8, and it is centred
    // across. Example: a 200 by 20 horizontal slider gets a 192 by 5 groove at x + 4, y + 7.5.
    const auto travel = juce::jmax ((horizontal ? w : h) - 8.0f, 8.0f);
    const auto groove = horizontal ? juce::Rectangle<float> (x + (w - travel) / 2.0f, y + (h - grooveWidth) / 2.0f, travel, grooveWidth)
                                   : juce::Rectangle<float> (x + (w - grooveWidth) / 2.0f, y + (h - travel) / 2.0f, grooveWidth, travel);

    g.setColour (meterTrack);
    g.fillRoundedRectangle (groove, 2.5f);

    // Shadow inside the upper (left) lip, light just outside the lower (right) one: a groove cut into glass.
    g.setColour (alpha (black, 0x73));
    g.fillRect (horizontal ? juce::Rectangle<float> (groove.getX() + 1.5f, groove.getY(), juce::jmax (travel - 3.0f, 0.0f), 1.2f)
                           : juce::Rectangle<float> (groove.getX(), groove.getY() + 1.5f, 1.2f, juce::jmax (travel - 3.0f, 0.0f)));
    g.setColour (alpha (white, 0x0f));
    g.fillRect (horizontal ? juce::Rectangle<float> (groove.getX() + 1.5f, groove.getBottom() + 0.4f, travel - 3.0f, 1.0f)
                           : juce::Rectangle<float> (groove.getRight() + 0.4f, groove.getY() + 1.5f, 1.0f, travel - 3.0f));

    // sliderPos is clamped to the groove, so the fill and the cap never leave it.
    const auto end = horizontal ? juce::jlimit (groove.getX(), groove.getRight(), sliderPos)
                                : juce::jlimit (groove.getY(), groove.getBottom(), sliderPos);
    // A horizontal fill runs from the left; a vertical fill runs from the value down to the
    // bottom, since higher values sit higher.
    const auto fill = horizontal ? juce::Rectangle<float> (groove.getX(), groove.getY(), end - groove.getX(), grooveWidth)
                                 : juce::Rectangle<float> (groove.getX(), end, grooveWidth, groove.getBottom() - end);

    // Fills of one pixel or less are skipped; otherwise a glow 2 pixels wider, at 20%, sits under
    // a gradient from accent to accentHi.
    if ((horizontal ? fill.getWidth() : fill.getHeight()) > 1.0f)
    {
        g.setColour (alpha (accent, 0x33));
        g.fillRoundedRectangle (fill.expanded (2.0f), 4.5f);
        g.setGradientFill (juce::ColourGradient (accent, fill.getBottomLeft(), accentHi, fill.getTopRight(), false));
        g.fillRoundedRectangle (fill, 2.5f);
    }

    const auto across = horizontal ? (int) h : (int) w;
    // The cap size comes from the thickness across the groove: under 16 it is 12, otherwise the
    // thickness capped at 24, minus 4. So 20 gives 16 and 30 gives 20.
    const auto capSize = across < 16 ? 12 : juce::jmin (across, 24) - 4;
    // 2.5 is half the groove width, so the cap sits on the groove's centre line.
    const auto thumb = horizontal ? juce::Point<float> (end, groove.getY() + 2.5f)
                                  : juce::Point<float> (groove.getX() + 2.5f, end);
    drawCapSprite (g, capSize, thumb);

    // The linear focus ring is a light rounded frame around the whole slider, not accent-coloured.
    if (slider.hasKeyboardFocus (true))
    {
        g.setColour (alpha (textHi, 0xa6));
        g.drawRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 4.0f, 1.2f);
    }

    // The grip line across the cap is 42% of the cap size long: ±3.4 pixels on a 16-pixel cap.
    const auto grip = 0.21f * (float) capSize;
    g.setColour (alpha (textHi, 0xeb));
    if (horizontal)
        g.drawLine (thumb.x, thumb.y - grip, thumb.x, thumb.y + grip, 1.6f);
    else
        g.drawLine (thumb.x - grip, thumb.y, thumb.x + grip, thumb.y, 1.6f);
}

void GlassLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                         juce::Slider& slider)
{
    const juce::Graphics::ScopedSaveState saved (g);
    const DisabledLayer layer (g, slider);

    // Inset 6, then take the largest centred square; the track runs 4.5 inside it, and the cap
    // covers 66% of the track radius. Example: 100 by 100 gives d 88, track radius 39.5, cap
    // radius 26.07 and a 52-pixel cap sprite.
    const auto area = juce::Rectangle<float> ((float) x + 6.0f, (float) y + 6.0f, (float) width - 12.0f, (float) height - 12.0f);
    const auto d = juce::jmin (area.getWidth(), area.getHeight());
    const auto square = juce::Rectangle<float> (d, d).withCentre (area.getCentre());
    const auto centre = square.getCentre();
    const auto trackRadius = d / 2.0f - 4.5f;
    const auto capRadius = 0.66f * trackRadius;
    // sliderPos is a proportion from 0 to 1, mapped linearly between the start and end angles.
    const auto valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // The cap sprite is never smaller than 10 pixels.
    drawCapSprite (g, juce::jmax (juce::roundToInt (2.0f * capRadius), 10), centre);

    const auto focused = showsFocusRing (slider);
    // Focus gives a brighter, thicker ring than hover or drag.
    if (focused || slider.isMouseOverOrDragging())
    {
        g.setColour (alpha (textHi, focused ? 0xa6 : 0x40));
        g.drawEllipse (square.expanded (1.0f), focused ? 1.3f : 0.8f);
    }

    // Ticks appear only with at least 10.5 pixels between the cap and the track: 100 pixels square
    // gives 13.43 and ticks, while 80 square gives 10.03 and none.
    if (trackRadius - capRadius >= 10.5f)
    {
        const auto inner = capRadius + 2.5f;
        // Ticks start 2.5 pixels off the cap and run out to at most 5.8 from it, always stopping
        // at least 5 short of the track.
        const auto outer = juce::jmin (trackRadius - 5.0f, capRadius + 5.8f);

        // 21 ticks split the sweep into 20 steps; every fifth one, both ends included, is
        // brighter.
        for (int i = 0; i <= 20; ++i)
        {
            const auto angle = rotaryStartAngle + (float) i * (rotaryEndAngle - rotaryStartAngle) / 20.0f;
            g.setColour (alpha (textFaint, i % 5 == 0 ? 0x8c : 0x52));
            g.drawLine ({ pointOnCircle (centre, inner, angle), pointOnCircle (centre, outer, angle) }, 1.0f);
        }
    }

    g.setColour (alpha (line, 0xe6));
    g.strokePath (arcPath (centre, trackRadius, rotaryStartAngle, rotaryEndAngle), roundedStroke (1.6f));

    // Values up to 0.004 draw no value arc; above that, a faint 9-pixel glow lies under a 3-pixel
    // gradient stroke.
    if (sliderPos > 0.004f)
    {
        const auto valueArc = arcPath (centre, trackRadius, rotaryStartAngle, valueAngle);
        g.setColour (alpha (accent, 0x29));
        g.strokePath (valueArc, roundedStroke (9.0f));
        g.setGradientFill (juce::ColourGradient (accent, centre.x - trackRadius, centre.y + trackRadius,
                                                 accentHi, centre.x + trackRadius, centre.y - trackRadius, false));
        g.strokePath (valueArc, roundedStroke (3.0f));
    }

    g.setColour (alpha (textHi, 0xeb));
    // The pointer on the cap runs from 45% to 88% of its radius along the value angle.
    g.drawLine ({ pointOnCircle (centre, 0.45f * capRadius, valueAngle),
                  pointOnCircle (centre, 0.88f * capRadius, valueAngle) }, 2.0f);

    // A lit dot marks the value on the track, drawn the same way as drawLitDot, in accentHi.
    const auto dot = pointOnCircle (centre, trackRadius, valueAngle);
    g.setColour (alpha (accentHi, 0x59));
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (dot));
    g.setColour (accentHi);
    g.fillEllipse (juce::Rectangle<float> (4.2f, 4.2f).withCentre (dot));
}
} // namespace plexa::glass

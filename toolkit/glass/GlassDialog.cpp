#include "GlassDialog.h"

#include "BrandFont.h"
#include "GlassCard.h"
#include "GlassLookAndFeel.h"
#include "Palette.h"
#include "../ui/WindowFocus.h"

#include <cmath>
#include <utility>

namespace plexa::glass
{
namespace
{
constexpr int padding = 22;
constexpr int titleHeight = 16;
constexpr int fieldHeight = 30;
constexpr int buttonHeight = 30;
constexpr int buttonGap = 8;
constexpr float cardCorner = 10.0f;
constexpr float wellCorner = 6.0f;
constexpr int shadowReach = 32; // the card's shadow: 22 pixels of blur, 8 down

juce::Font titleFont() { return brandFont (11.0f, true).withExtraKerningFactor (0.22f); }
juce::Font messageFont() { return brandFont (13.0f, false); }
juce::Font fieldFont() { return brandFont (14.0f, false); }

int buttonWidth (const juce::String& text)
{
    return juce::jmax (86, juce::roundToInt (std::ceil (brandFont (10.5f, true).withExtraKerningFactor (0.08f).getStringWidthFloat (text))) + 36);
}

/** A text field whose sunken well, painted by the dialog, lights up while it has the focus. */
class WellField : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    void focusGained (FocusChangeType cause) override
    {
        juce::TextEditor::focusGained (cause);
        repaintWell();
    }

    void focusLost (FocusChangeType cause) override
    {
        juce::TextEditor::focusLost (cause);
        repaintWell();
    }

private:
    void repaintWell()
    {
        if (auto* parent = getParentComponent())
            parent->repaint (getBounds().expanded (2));
    }
};
} // namespace

GlassDialog::GlassDialog (const juce::String& dialogTitle, const juce::String& dialogMessage)
    : juce::Component (dialogTitle), title (dialogTitle), message (dialogMessage)
{
    setTitle (dialogTitle);
    setDescription (dialogMessage);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setAlwaysOnTop (true);
}

GlassDialog::~GlassDialog()
{
    stopWatchingParent();
}

juce::TextEditor& GlassDialog::addTextField (const juce::String& name, const juce::String& initialText, int maxLength)
{
    auto field = std::make_unique<WellField> (name);
    field->setFont (fieldFont());
    field->setText (initialText, false);
    field->setInputRestrictions (maxLength);
    field->setJustification (juce::Justification::centredLeft);
    field->setIndents (10, 0);
    // Return and Escape answer the dialog, whichever part of it has the focus.
    field->setEscapeAndReturnKeysConsumed (false);
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field->setTitle (name);

    addAndMakeVisible (*field);
    fields.push_back (std::move (field));
    resized();
    return *fields.back();
}

void GlassDialog::addButton (const juce::String& text, int result, const juce::KeyPress& key)
{
    auto button = std::make_unique<juce::TextButton> (text);

    // The first choice is the one Return gives: lit like every switched-on control of the look.
    if (choices.empty())
        button->setToggleState (true, juce::dontSendNotification);

    juce::Component::SafePointer<GlassDialog> self (this);
    button->onClick = [self, result]
    {
        if (self != nullptr)
            self->dismiss (result);
    };

    addAndMakeVisible (*button);
    choices.push_back ({ std::move (button), result, key });
    resized();
}

juce::TextEditor* GlassDialog::getTextField (const juce::String& name) const
{
    for (const auto& field : fields)
        if (field->getName() == name)
            return field.get();

    return nullptr;
}

juce::String GlassDialog::getTextFieldContents (const juce::String& name) const
{
    const auto* field = getTextField (name);
    return field != nullptr ? field->getText() : juce::String();
}

juce::Button* GlassDialog::getButton (int result) const
{
    for (const auto& choice : choices)
        if (choice.result == result)
            return choice.button.get();

    return nullptr;
}

//==============================================================================
void GlassDialog::showOver (juce::Component& parent, std::function<void (int)> callback)
{
    onResult = std::move (callback);
    open = true;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && parent.isParentOf (focused))
        focusBefore = focused;
    else
        focusBefore = &parent;

    parent.addAndMakeVisible (*this);
    setBounds (parent.getLocalBounds());
    toFront (false);
    takeFocus();

    watchedParent = &parent;
    parent.addKeyListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

void GlassDialog::stopWatchingParent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (watchedParent != nullptr)
        watchedParent->removeKeyListener (this);

    watchedParent = nullptr;
}

void GlassDialog::takeFocus()
{
    if (fields.empty())
    {
        grabKeyboardFocus();
    }
    else
    {
        auto& field = *fields.front();
        field.grabKeyboardFocus();
        // Also when the window cannot take the focus yet: typing then replaces the proposed name.
        field.selectAll();
    }

    // Opened from a popup menu, during which the window may have lost the keyboard, the dialog would otherwise
    // hold it only until the window regained it and handed it to the control that opened the menu.
    plexa::ui::rememberFocusInWindow (*this);
}

void GlassDialog::restoreFocus()
{
    if (focusBefore != nullptr && focusBefore->isShowing())
        focusBefore->grabKeyboardFocus();
}

void GlassDialog::dismiss (int result)
{
    if (! open)
        return;

    open = false;
    stopWatchingParent();
    const auto hadFocus = hasKeyboardFocus (true);
    setVisible (false);

    if (hadFocus)
        restoreFocus();

    // Answered from a button's own click, so the dialog cannot go at once; the callback reads the fields first.
    juce::Component::SafePointer<GlassDialog> self (this);
    juce::MessageManager::callAsync ([self, result]
    {
        if (self == nullptr)
            return;

        if (auto callback = std::exchange (self->onResult, {}))
            callback (result);

        delete self.getComponent();
    });
}

//==============================================================================
juce::TextLayout GlassDialog::layoutMessage (float width) const
{
    juce::AttributedString text;
    text.setText (message);
    text.setFont (messageFont());
    text.setColour (textMid);
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (text, juce::jmax (width, 1.0f));
    return layout;
}

juce::Colour GlassDialog::focusColour() const
{
    if (auto* glass = dynamic_cast<GlassLookAndFeel*> (&getLookAndFeel()))
        return glass->getAccent();

    return findColour (juce::CaretComponent::caretColourId);
}

void GlassDialog::resized()
{
    const auto cardWidth = juce::jmin (380, juce::jmax (getWidth() - 48, 220));
    const auto innerWidth = cardWidth - 2 * padding;
    const auto messageHeight = message.isEmpty() ? 0 : (int) std::ceil (layoutMessage ((float) innerWidth).getHeight());
    const auto fieldsHeight = (int) fields.size() * (fieldHeight + 12);
    const auto cardHeight = padding + titleHeight + 10 + messageHeight + (fields.empty() ? 0 : 6 + fieldsHeight) + 16 + buttonHeight + 20;

    card = juce::Rectangle<int> (cardWidth, cardHeight).withCentre (getLocalBounds().getCentre());
    messageArea = { card.getX() + padding, card.getY() + padding + titleHeight + 10, innerWidth, messageHeight };

    auto y = messageArea.getBottom() + 6 + 12;

    for (auto& field : fields)
    {
        field->setBounds (messageArea.getX(), y, innerWidth, fieldHeight);
        y += fieldHeight + 12;
    }

    // The default choice sits at the right edge, the others to its left in the order they came.
    auto right = card.getRight() - padding;

    for (auto& choice : choices)
    {
        const auto width = buttonWidth (choice.button->getButtonText());
        choice.button->setBounds (right - width, card.getBottom() - 20 - buttonHeight, width, buttonHeight);
        right -= width + buttonGap;
    }
}

void GlassDialog::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

// The card with its shadow, title and message, drawn once per size and pixel density: the window below keeps
// animating, and every frame it paints repaints the dialog over it.
void GlassDialog::renderCard (float scale)
{
    const auto area = card.expanded (shadowReach);
    cardImage = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil ((float) area.getWidth() * scale)),
                             juce::jmax (1, (int) std::ceil ((float) area.getHeight() * scale)), true);
    cardImageScale = scale;
    cardImageArea = area;

    juce::Graphics g (cardImage);
    g.addTransform (juce::AffineTransform::scale (scale).translated (-(float) area.getX() * scale, -(float) area.getY() * scale));
    drawGlassCard (g, card.toFloat(), cardCorner);

    g.setColour (textDim);
    g.setFont (titleFont());
    g.drawText (title.toUpperCase(), card.getX() + padding, card.getY() + padding - 2, card.getWidth() - 2 * padding, titleHeight,
                juce::Justification::centredLeft, true);

    layoutMessage ((float) messageArea.getWidth()).draw (g, messageArea.toFloat());
}

void GlassDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));

    const auto scale = juce::jlimit (1.0f, 3.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (cardImage.isNull() || cardImageArea != card.expanded (shadowReach) || ! juce::approximatelyEqual (cardImageScale, scale))
        renderCard (scale);

    g.drawImageTransformed (cardImage, juce::AffineTransform::scale (1.0f / scale).translated ((float) cardImageArea.getX(), (float) cardImageArea.getY()));

    for (const auto& field : fields)
        drawGlassWell (g, field->getBounds().toFloat(), wellCorner, field->hasKeyboardFocus (true), focusColour());
}

//==============================================================================
bool GlassDialog::keyPressed (const juce::KeyPress& key)
{
    for (const auto& choice : choices)
        if (choice.key.isValid() && key == choice.key)
        {
            dismiss (choice.result);
            return true;
        }

    // A notice has one answer, and Escape gives it like anywhere else.
    if (key == juce::KeyPress (juce::KeyPress::escapeKey) && choices.size() == 1)
    {
        dismiss (choices.front().result);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
            focused->moveKeyboardFocusToSibling (! key.getModifiers().isShiftDown());
        else
            takeFocus();
    }

    // Every other key stays here too: the parent's shortcuts wait for the answer.
    return true;
}

void GlassDialog::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

// While the dialog is open no other part of its parent may hold the focus, or keys would reach the parent's
// controls and shortcuts instead of the dialog. A window regaining the desktop's focus gives it back to the
// component that had it before it lost it, which can be the one that opened the dialog.
// Keys that reach the parent while the dialog is open (the parent itself had the focus, or a control of it
// passed them on) belong to the dialog; the parent's shortcuts must not act on them.
bool GlassDialog::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! open)
        return false;

    takeFocus();

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused) && focused->keyPressed (key))
        return true;

    return keyPressed (key);
}

void GlassDialog::globalFocusChanged (juce::Component* focused)
{
    auto* parent = getParentComponent();

    if (open && focused != nullptr && parent != nullptr && parent->isParentOf (focused) && focused != this && ! isParentOf (focused))
        takeFocus();
}

void GlassDialog::focusGained (FocusChangeType)
{
    // Focus handed back to the dialog as a whole (by its parent, or a click) belongs in its text field.
    if (open && ! fields.empty())
        takeFocus();
}
} // namespace plexa::glass

/*
 * Builds the space card: one knob per card definition, the interval selector when the tree has
 * that parameter, and two page tabs. setSpace clamps the space and ends running interactions when
 * it changes. It then sends the modulation knobs dormant in the nonlinear space and relays out the
 * card. setNimbPage switches to the regeneration page only in the NIMB space, after claiming the
 * interaction. updateVisibility shows the first four knobs on the texture page, and the rest with
 * the selector on the other. resized divides the row among the knobs that page shows.
 */
#include "editor/controls/SpaceCard.h"
#include "engine/spaces/SpaceIndex.h"

#include "editor/controls/ControlTexts.h"
#include "editor/controls/KnobDefinitions.h"
#include "Parameters.h"
#include "glass/Palette.h"

namespace nimb::ui
{
namespace
{
using spaces::nimbSpace;
constexpr int nonlinSpace = spaces::nonlin;
constexpr int textureKnobCount = 4;
} // namespace

SpaceCard::SpaceCard (juce::AudioProcessorValueTreeState& tree)
{
    juce::Component::SafePointer<SpaceCard> self (this);

    for (const auto& definition : cardKnobDefinitions())
    {
        // Knobs are kept in definition order, which getKnob's KnobIndex and the four-knob page
        // split both index into.
        auto knob = std::make_unique<ExactKnob> (tree, definition.parameterId, definition.label, false, definition.feel.defaultValue, definition.feel);
        knob->configureValue (definition.unit, text::tooltip (definition.tip));
        addChildComponent (*knob);
        knobs.push_back (std::move (knob));
    }

    if (auto* interval = tree.getParameter (nimb::param::nimbInterval))
    {
        intervalSelector = std::make_unique<CoordinatedSelector> (*interval, text::intervalLabels);
        intervalSelector->setName ("INTERVAL");
        intervalSelector->setTooltip (text::tooltip (text::Tip::interval));
        addChildComponent (*intervalSelector);
    }

    textureTab.setTooltip (text::tooltip (text::Tip::textureTab));
    nimbTab.setTooltip (text::tooltip (text::Tip::nimbTab));
    // The tabs capture a SafePointer, so a click arriving after the card is gone does nothing.
    textureTab.onClick = [self] { if (self != nullptr) self->setNimbPage (false); };
    nimbTab.onClick = [self] { if (self != nullptr) self->setNimbPage (true); };
    addAndMakeVisible (textureTab);
    addChildComponent (nimbTab);

    // space already starts at 0, so this call skips ending interactions and only applies dormancy,
    // visibility and layout.
    setSpace (0);
}

SpaceCard::~SpaceCard()
{
    endInteraction();
}

void SpaceCard::setSpace (int newSpace)
{
    const auto s = juce::jlimit (0, spaces::count - 1, newSpace);
    juce::Component::SafePointer<SpaceCard> self (this);

    if (s != space)
    {
        // Running interactions end before the space changes, and the card's survival is checked
        // because their callbacks may delete it.
        endInteraction();

        if (self == nullptr)
            return;

        space = s;
        // Entering the signature space opens its page; leaving it returns to the textures.
        regenerationPage = space >= nimbSpace;
    }

    const auto noModulation = space == nonlinSpace;
    const auto message = text::dormantMessage (text::Dormant::modulationInNonlin);

    // Each setDormant may run callbacks, so the card's survival is checked after every knob.
    for (auto index : { modRate, depth })
    {
        getKnob (index).setDormant (noModulation, message);

        if (self == nullptr)
            return;
    }

    updateVisibility();
    resized();
    repaint();
}

void SpaceCard::setNimbPage (bool page)
{
    // The regeneration page can only be chosen in the NIMB space; asking for it elsewhere lands on
    // the texture page.
    const auto target = page && space == nimbSpace;

    if (target == regenerationPage)
        return;

    juce::Component::SafePointer<SpaceCard> self (this);

    if (! claimInteraction() || self == nullptr)
        return;

    regenerationPage = target;
    updateVisibility();
    resized();
    repaint();
}

void SpaceCard::updateVisibility()
{
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->setVisible (((int) i < textureKnobCount) != regenerationPage);

    if (intervalSelector != nullptr)
        intervalSelector->setVisible (regenerationPage);

    nimbTab.setVisible (space == nimbSpace);
    textureTab.setToggleState (! regenerationPage, juce::dontSendNotification);
    nimbTab.setToggleState (regenerationPage, juce::dontSendNotification);
}

void SpaceCard::joinCoordinatorWithControls (plexa::ui::InteractionCoordinator* coordinator)
{
    joinCoordinator (coordinator);

    for (auto& knob : knobs)
        knob->joinCoordinator (coordinator);

    if (intervalSelector != nullptr)
        intervalSelector->joinCoordinator (coordinator);
}

void SpaceCard::endInteraction()
{
    juce::Component::SafePointer<SpaceCard> self (this);

    for (auto& knob : knobs)
    {
        knob->endInteraction();

        if (self == nullptr)
            return;
    }
}

void SpaceCard::setUiScale (float scale)
{
    uiScale = scale;

    for (auto& knob : knobs)
        knob->setUiScale (scale);

    resized();
}

void SpaceCard::setLights (juce::Colour key, juce::Colour tint)
{
    for (auto& knob : knobs)
        knob->setAccent (key);

    if (intervalSelector != nullptr)
    {
        intervalSelector->setLights (key, tint);
        intervalSelector->repaint();
    }

    repaint();
}

void SpaceCard::resized()
{
    const auto w = juce::jmax (0, getWidth() - 16);
    const auto h = getHeight();
    const auto tabHeight = juce::jmin (h, scaled (25));

    auto x = 8;
    auto rest = w;
    // take hands out the next slice of the row starting at x, never more than what is left, so
    // tabs shrink rather than overflow a narrow card.
    const auto take = [&rest, &x] (int wanted)
    {
        const auto width = juce::jmin (rest, wanted);
        const auto start = x;
        x += width;
        rest -= width;
        return start;
    };

    const auto textureWidth = juce::jmin (rest, scaled (80));
    textureTab.setBounds (take (textureWidth), 0, textureWidth, tabHeight);
    take (4);
    const auto nimbWidth = juce::jmin (rest, scaled (62));
    nimbTab.setBounds (take (nimbWidth), 0, nimbWidth, tabHeight);
    take (8);

    if (intervalSelector != nullptr)
        intervalSelector->setBounds (x, 0, rest, tabHeight);

    const auto rowTop = tabHeight + juce::jmin (h - tabHeight, 5);
    const auto rowHeight = h - rowTop;
    const auto first = regenerationPage ? textureKnobCount : 0;
    const auto count = regenerationPage ? (int) knobs.size() - textureKnobCount : textureKnobCount;
    auto columnX = 8;
    auto remainingWidth = w;

    for (int i = 0; i < count; ++i)
    {
        // Each column gets the remaining width over the remaining knobs, so leftovers spread. For
        // example, 100 px over 3 knobs gives 33, 33 and 34.
        const auto column = remainingWidth / (count - i);
        knobs[(size_t) (first + i)]->setBounds (columnX + 3, rowTop, juce::jmax (0, column - 6), rowHeight);
        columnX += column;
        remainingWidth -= column;
    }
}

void SpaceCard::paint (juce::Graphics& g)
{
    // The left-edge divider is drawn only when the card is taller than 10 px, and is inset 5 px
    // top and bottom.
    if (getHeight() - 5 > 5)
    {
        g.setColour (plexa::glass::lineSoft);
        g.fillRect (0, 5, 1, getHeight() - 10);
    }
}

void SpaceCard::visibilityChanged()
{
    if (! isVisible())
        endInteraction();
}
} // namespace nimb::ui

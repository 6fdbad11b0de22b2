#include "presets/ui/PresetComboBox.h"

namespace kalder::presets
{
UserSectionAction UserSectionIds::decode (int base, int result)
{
    using Kind = UserSectionAction::Kind;
    const auto k = result - base;

    if (k == save)
        return { Kind::save, -1 };
    if (k == showFolder)
        return { Kind::showFolder, -1 };
    if (k >= load && k < rename)
        return { Kind::load, k - load };
    if (k >= rename && k < remove)
        return { Kind::rename, k - rename };
    if (k >= remove && k < end)
        return { Kind::remove, k - remove };

    return {};
}

void PresetComboBox::setUserMenu (UserPresetMenu* userMenu, int firstUserItemId)
{
    menu = userMenu;
    baseId = firstUserItemId;

    if (menu != nullptr)
    {
        juce::Component::SafePointer<PresetComboBox> self (this);
        menu->onCurrentNameChanged = [self]
        {
            if (self != nullptr && self->menu != nullptr && self->menu->getCurrentName().isNotEmpty())
                self->showText (self->menu->getCurrentName());
        };
    }
}

void PresetComboBox::showText (const juce::String& text)
{
    setSelectedId (0, juce::dontSendNotification);
    shownItemId = 0;
    setLabelText (text);
}

void PresetComboBox::showItem (int itemId, const juce::String& text)
{
    setSelectedId (itemId, juce::dontSendNotification);
    shownItemId = itemId;

    // A marked text leaves the item recorded as the box's own, though getSelectedId() no longer names it.
    if (getText() != text)
        setLabelText (text);
}

// ComboBox::setText would select an item of the same name, so the box's own label takes the text.
void PresetComboBox::setLabelText (const juce::String& text)
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            label->setText (text, juce::dontSendNotification);
            repaint();
            return;
        }

    setText (text, juce::dontSendNotification);
}

//==============================================================================
namespace
{
// Each section of the box's items, a heading with the items under it, becomes a submenu named after the heading,
// ticked when it holds the ticked item; items above the first heading stay at the top. A long program list so
// fits on a screen, with the user section below it in reach.
juce::PopupMenu sectionsAsSubMenus (const juce::PopupMenu& items)
{
    juce::PopupMenu grouped, section;
    juce::String heading;
    auto inSection = false, sectionTicked = false;

    const auto closeSection = [&]
    {
        if (inSection)
            grouped.addSubMenu (heading, section, true, nullptr, sectionTicked);

        section = {};
        sectionTicked = false;
    };

    for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSectionHeader)
        {
            closeSection();
            heading = item.text;
            inSection = true;
        }
        else if (inSection)
        {
            sectionTicked = sectionTicked || item.isTicked;
            section.addItem (item);
        }
        else
        {
            grouped.addItem (item);
        }
    }

    closeSection();
    return grouped;
}
} // namespace

juce::PopupMenu PresetComboBox::buildPopup()
{
    juce::PopupMenu programs (*getRootMenu());
    const auto selected = getShownItemId();
    const auto showsUserPreset = selected == 0 && menu != nullptr && menu->getCurrentName().isNotEmpty();
    const auto text = getText();

    for (juce::PopupMenu::MenuItemIterator it (programs, true); it.next();)
    {
        auto& item = it.getItem();

        if (item.itemID == 0)
            continue;

        item.isTicked = selected != 0 ? item.itemID == selected : (! showsUserPreset && item.text == text);
    }

    auto popup = sectionsAsSubMenus (programs);

    if (menu != nullptr)
        addUserSection (popup);

    return popup;
}

void PresetComboBox::addUserSection (juce::PopupMenu& popup)
{
    const auto& entries = menu->refreshEntries();
    const auto& current = menu->getCurrentName();

    popup.addSeparator();
    popup.addSectionHeader ("User");

    if (entries.empty())
        popup.addItem (baseId + UserSectionIds::emptyText, "No saved presets yet", false, false);

    // A few presets are listed in place; many go into a submenu of their own, so "Save preset..." stays on screen.
    const auto listInPlace = entries.size() <= (size_t) maxPresetsInPlace;
    juce::PopupMenu loadMenu, renameMenu, deleteMenu;
    auto currentListed = false;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto name = juce::String::fromUTF8 (entries[i].name.data(), (int) entries[i].name.size());
        const auto isCurrent = name == current;
        currentListed = currentListed || isCurrent;
        (listInPlace ? popup : loadMenu).addItem (baseId + UserSectionIds::load + (int) i, name, true, isCurrent);
        renameMenu.addItem (baseId + UserSectionIds::rename + (int) i, name);
        deleteMenu.addItem (baseId + UserSectionIds::remove + (int) i, name);
    }

    if (! listInPlace)
        popup.addSubMenu ("Load preset", loadMenu, true, nullptr, currentListed);

    popup.addSeparator();
    popup.addItem (baseId + UserSectionIds::save, "Save preset...");
    popup.addSubMenu ("Rename preset", renameMenu, ! entries.empty());
    popup.addSubMenu ("Delete preset", deleteMenu, ! entries.empty());
    popup.addItem (baseId + UserSectionIds::showFolder, "Show preset folder");
}

juce::PopupMenu::Options PresetComboBox::popupOptions()
{
    // Long submenus (hundreds of user presets) spread over columns before they scroll.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return getLookAndFeel().getOptionsForComboBoxPopupMenu (*this, *label).withMaximumNumColumns (maxPopupColumns);

    juce::Label standIn;
    standIn.setSize (getWidth(), getHeight());
    return getLookAndFeel().getOptionsForComboBoxPopupMenu (*this, standIn).withMaximumNumColumns (maxPopupColumns);
}

void PresetComboBox::showPopup()
{
    if (menu == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }

    if (! isEnabled())
        return;

    // The menu is a window of its own; without the box's look it would be drawn in JUCE's stock one.
    auto popup = buildPopup();
    popup.setLookAndFeel (&getLookAndFeel());

    juce::Component::SafePointer<PresetComboBox> self (this);
    popup.showMenuAsync (popupOptions(), [self] (int result)
    {
        if (self != nullptr)
            self->handleResult (result);
    });
}

//==============================================================================
void PresetComboBox::handleResult (int result)
{
    juce::Component::SafePointer<PresetComboBox> self (this);
    hidePopup();

    // The box takes the focus back from its closed menu before it acts: a dialog the action opens then keeps
    // the focus, and what the user types goes into it.
    if (auto* handler = getAccessibilityHandler())
        handler->grabFocus();

    if (self == nullptr || result == 0)
        return;

    if (menu == nullptr || ! UserSectionIds::contains (baseId, result))
        choose (result);
    else
        actOnUserSection (result);
}

void PresetComboBox::actOnUserSection (int result)
{
    juce::Component::SafePointer<PresetComboBox> self (this);

    if (auto hook = onBeforeAction; hook && ! hook())
        return;

    if (self == nullptr)
        return;

    using Kind = UserSectionAction::Kind;
    const auto action = UserSectionIds::decode (baseId, result);

    switch (action.kind)
    {
        case Kind::save: menu->promptSave(); break;
        case Kind::showFolder: menu->showPresetFolder(); break;
        case Kind::load: menu->load (action.index); break;
        case Kind::rename: menu->promptRename (action.index); break;
        case Kind::remove: menu->confirmDelete (action.index); break;
        case Kind::nothing: break;
    }

    // A load shows its name through the menu's onCurrentNameChanged, as a save or a rename does once its dialog
    // answers; the other actions leave what the box shows alone.
}

// What the box shows changes once the owner's change handler has acted on the choice, so a choice it refuses
// leaves the shown preset as it was.
void PresetComboBox::choose (int id)
{
    // Choosing the item already shown sends no change of its own, yet the user asked for that preset again:
    // after an edit, to get it back.
    const auto same = id == getSelectedId();
    setSelectedId (id, juce::sendNotificationAsync);

    if (same)
    {
        juce::Component::SafePointer<PresetComboBox> self (this);
        juce::MessageManager::callAsync ([self]
        {
            if (self != nullptr && self->onChange)
                self->onChange();
        });
    }
}
} // namespace kalder::presets

#pragma once

#include "presets/ui/UserPresetMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace kalder::presets
{
/** What a result of the preset box's popup asks for inside the user section. */
struct UserSectionAction
{
    enum class Kind { nothing, save, showFolder, load, rename, remove };
    Kind kind = Kind::nothing;
    int index = -1; // the entry of the last popup, for load, rename and remove
};

/** The item IDs of the user section, from the box's base ID b: b the empty-section text, b + 1 save,
    b + 2 the preset folder, b + 100 + i load, b + 500 + i rename, b + 900 + i delete; b to b + 1299 belong to it. */
struct UserSectionIds
{
    static constexpr int emptyText = 0, save = 1, showFolder = 2, load = 100, rename = 500, remove = 900, end = 1300;

    static bool contains (int base, int result) { return result >= base && result < base + end; }
    static UserSectionAction decode (int base, int result);
};

/** The preset box: a combo box whose popup lists the host programs and, below them, the user presets read
    afresh from disk, with saving, renaming, deleting and the preset folder. Without a menu it is a plain
    combo box. */
class PresetComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    /** Asked before an item of the user section is acted on; false drops it. */
    std::function<bool()> onBeforeAction;

    void setUserMenu (UserPresetMenu* userMenu, int firstUserItemId);
    UserPresetMenu* getUserMenu() const noexcept { return menu; }

    /** Shows item `itemId` with `text`: its own text, or one that marks it (a changed preset). The item stays the
        one ticked in the popup, and choosing it again acts on it. */
    void showItem (int itemId, const juce::String& text);

    /** Shows a text with no item selected, even when an item carries the same text. */
    void showText (const juce::String& text);

    /** The item shown, with or without a mark; 0 when the box shows a text of no item. */
    int getShownItemId() const noexcept { return getSelectedId() != 0 ? getSelectedId() : shownItemId; }

    /** The popup as it would open now: the program items, each section of them as a submenu, then the
        user section listed afresh. */
    juce::PopupMenu buildPopup();

    /** The options the popup opens with: those of the look for a combo box, with columns for long submenus. */
    juce::PopupMenu::Options popupOptions();

    /** Up to this many user presets are listed in the popup itself; more go into a "Load preset" submenu. */
    static constexpr int maxPresetsInPlace = 24;
    static constexpr int maxPopupColumns = 4;

    /** Acts on one result of the popup, as the popup's callback does. */
    void handleResult (int result);

    void showPopup() override;

private:
    void addUserSection (juce::PopupMenu&);
    void actOnUserSection (int result);
    void choose (int id);
    void setLabelText (const juce::String& text);

    UserPresetMenu* menu = nullptr;
    int baseId = 10000;
    int shownItemId = 0;
};
} // namespace kalder::presets

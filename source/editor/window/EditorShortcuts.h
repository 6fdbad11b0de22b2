#pragma once

#include "ui/ShortcutSet.h"

#include <functional>

namespace nimb::ui
{
/** Fills the editor's shortcut list: the pointer gestures of the knobs and the decay contour (for
    the sheet only; Pro Tools swaps the fine and reset modifiers, and the modifiers are named as
    this platform's keyboard names them), then the editor's own keys. */
void buildEditorShortcuts (plexa::ui::ShortcutSet& set, bool proTools,
                           std::function<void()> toggleCompareSlot,
                           std::function<void()> toggleFreeze,
                           std::function<void()> toggleBypass);
} // namespace nimb::ui

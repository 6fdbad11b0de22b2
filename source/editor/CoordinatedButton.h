#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nimb::ui
{
/** A text button that lets its owner end every other open interaction before the click acts.
    JUCE calls clicked() before the listeners and onClick, so a parameter attachment or the
    button's own action always runs after the hook. The click itself is never refused. */
class CoordinatedButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    std::function<void()> beforeClick;

protected:
    void clicked() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoordinatedButton)
};
} // namespace nimb::ui

#pragma once

namespace nimb::ui
{
/** The editor's opening: five groups of controls rise into place one after another while the
    background fades in. Advanced by the editor's tick with the time since the previous tick. */
class WakeAnimation
{
public:
    enum class State { done, pending, running };

    struct Stage
    {
        float alpha = 1.0f;
        float offset = 0.0f; // pixels below the resting place
    };

    static constexpr int stages = 5;
    static constexpr float staggerMs = 40.0f;
    static constexpr float stageMs = 280.0f;
    static constexpr float rise = 8.0f;
    static constexpr float totalMs = 520.0f; // (stages − 1) × stagger + stage time, at least 520

    /** One tick: a pending opening starts (its first tick adds no time), a running one advances
        by dtMs and ends once the whole opening has played. */
    void advance (float dtMs);

    Stage stage (int index) const;

    /** The opacity of the window's background: it fades in over the last 70 % of the opening. */
    float backgroundAlpha() const;

    State getState() const noexcept { return state; }
    float getElapsedMs() const noexcept { return elapsedMs; }
    bool isActive() const noexcept { return state != State::done; }

private:
    State state = State::pending;
    float elapsedMs = 0.0f;
};
} // namespace nimb::ui

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace plexa::ui
{
class InteractionCoordinator;

/** A control that takes part in its window's "one interaction at a time" rule. Before it starts
    anything (a drag, a typed entry, a coalesced wheel or key gesture, a click that acts) it claims
    the interaction, which ends every other participant's; and it starts nothing while the window
    is busy ending interactions. A control whose actions are instant has nothing to end.

    Ending an interaction reaches the host, which may destroy anything, the window included: a
    claim answers false when that happened (or when it was asked from inside an ending), and
    the caller then drops its action. */
class InteractionParticipant
{
public:
    InteractionParticipant() = default;
    virtual ~InteractionParticipant();

    /** Joins `coordinator`, leaving the one before; null leaves. */
    void joinCoordinator (InteractionCoordinator* coordinator);
    InteractionCoordinator* getCoordinator() const noexcept { return coordinator.get(); }

    /** Ends whatever this participant has open, without applying anything half-done. */
    virtual void endInteraction() {}

    /** Ends every other participant's interaction before this one starts one; false when this one
        must not start. Without a coordinator: true. */
    virtual bool claimInteraction();

    /** Whether the window is free to let this participant start something. */
    virtual bool mayInteract() const;

private:
    juce::WeakReference<InteractionCoordinator> coordinator;

    JUCE_DECLARE_NON_COPYABLE (InteractionParticipant)
};

/** Owned by a window: the participants register with it, and it ends their interactions. */
class InteractionCoordinator
{
public:
    InteractionCoordinator() = default;
    ~InteractionCoordinator();

    /** Ends the interaction of every participant but `keep` (null: all of them). False when the
        caller must not go on: asked from inside an ending, or an ending destroyed the coordinator. */
    bool endAllBut (InteractionParticipant* keep);

    /** True while endAllBut runs. */
    bool isEnding() const noexcept { return ending; }

private:
    friend class InteractionParticipant;
    void add (InteractionParticipant&);
    void remove (InteractionParticipant&);

    // A participant leaving during an ending leaves a hole, closed once the ending is over.
    std::vector<InteractionParticipant*> participants;
    bool ending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InteractionCoordinator)
    JUCE_DECLARE_NON_COPYABLE (InteractionCoordinator)
};
} // namespace plexa::ui

/*
 * Each participant holds a weak reference to its coordinator, and the coordinator keeps a plain
 * list of participants; joining and leaving edit that list. A claim runs endAllBut, which calls
 * endInteraction on every other participant. While it runs, the ending flag refuses nested claims
 * and makes mayInteract answer false.
 */
#include "InteractionCoordinator.h"

#include <algorithm>

namespace plexa::ui
{
InteractionParticipant::~InteractionParticipant()
{
    joinCoordinator (nullptr);
}

void InteractionParticipant::joinCoordinator (InteractionCoordinator* newCoordinator)
{
    if (auto* previous = coordinator.get())
        previous->remove (*this);

    coordinator = newCoordinator;

    if (newCoordinator != nullptr)
        newCoordinator->add (*this);
}

bool InteractionParticipant::claimInteraction()
{
    auto* owner = coordinator.get();
    return owner == nullptr || owner->endAllBut (this);
}

bool InteractionParticipant::mayInteract() const
{
    auto* owner = coordinator.get();
    return owner == nullptr || ! owner->isEnding();
}

//==============================================================================
InteractionCoordinator::~InteractionCoordinator()
{
    // Participants that outlive the coordinator then see no coordinator, so leaving or claiming
    // never reaches it.
    masterReference.clear();
}

void InteractionCoordinator::add (InteractionParticipant& participant)
{
    participants.push_back (&participant);
}

void InteractionCoordinator::remove (InteractionParticipant& participant)
{
    const auto found = std::find (participants.begin(), participants.end(), &participant);

    if (found == participants.end())
        return;

    // Erasing during the loop would shift later entries under the running index and skip one.
    if (ending)
        *found = nullptr;
    else
        participants.erase (found);
}

bool InteractionCoordinator::endAllBut (InteractionParticipant* keep)
{
    if (ending)
        return false;

    const juce::WeakReference<InteractionCoordinator> self (this);
    ending = true;

    // By index: participants may join or leave while one ends.
    for (size_t i = 0; i < participants.size(); ++i)
    {
        auto* participant = participants[i];

        if (participant == nullptr || participant == keep)
            continue;

        participant->endInteraction();

        // That call destroyed the coordinator, so none of its members may be touched any more.
        if (self == nullptr)
            return false;
    }

    participants.erase (std::remove (participants.begin(), participants.end(), nullptr), participants.end());
    ending = false;
    return true;
}
} // namespace plexa::ui

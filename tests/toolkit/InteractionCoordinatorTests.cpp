/*
 * Exercises `InteractionCoordinator` through `ScriptedParticipant`s, which count how often they
 * are ended and can run an action from inside an ending. The tests check who is ended by a claim,
 * and what a participant that has left sees. They also check that claims are refused while an
 * ending runs, and that a claim survives when an ending destroys the coordinator or another
 * participant.
 */
#include "toolkit/ScriptedParticipant.h"

#include <gtest/gtest.h>

#include <memory>

using plexa::testing::ScriptedParticipant;
using plexa::ui::InteractionCoordinator;

TEST (InteractionCoordinator, AClaimEndsEveryOtherInteractionOnceAndNeverTheClaimants)
{
    InteractionCoordinator coordinator;
    ScriptedParticipant a, b, c;

    for (auto* participant : { &a, &b, &c })
        participant->joinCoordinator (&coordinator);

    // b's claim ends a and c once each, and never b itself.
    EXPECT_TRUE (b.claimInteraction());
    EXPECT_EQ (a.ended, 1);
    EXPECT_EQ (b.ended, 0);
    EXPECT_EQ (c.ended, 1);

    EXPECT_TRUE (coordinator.endAllBut (nullptr));
    // `endAllBut (nullptr)` spares no one: the 2 earlier endings plus all 3 give 5.
    EXPECT_EQ (a.ended + b.ended + c.ended, 5);

    // Left, a participant is neither ended nor refused.
    c.joinCoordinator (nullptr);
    EXPECT_TRUE (c.claimInteraction());
    // a stays at 2: c's claim, made after leaving, ended no one.
    EXPECT_EQ (a.ended, 2);
    EXPECT_TRUE (a.claimInteraction());
    // c stays at 2: a's claim no longer reaches it.
    EXPECT_EQ (c.ended, 2);
}

TEST (InteractionCoordinator, NothingStartsFromInsideAnEnding)
{
    InteractionCoordinator coordinator;
    ScriptedParticipant first, second;
    first.joinCoordinator (&coordinator);
    second.joinCoordinator (&coordinator);

    bool nestedClaim = true, mayInteractInside = true;
    // While first is being ended, second's nested claim is refused and it may not interact; once
    // the claim returns, it may again.
    first.onEnd = [&]
    {
        nestedClaim = second.claimInteraction();
        mayInteractInside = second.mayInteract();
    };

    EXPECT_TRUE (second.claimInteraction());
    EXPECT_FALSE (nestedClaim);
    EXPECT_FALSE (mayInteractInside);
    EXPECT_EQ (first.ended, 1);
    EXPECT_TRUE (second.mayInteract());
}

// Ending an interaction reaches the host, which may close the window or destroy any control.
TEST (InteractionCoordinator, AnEndingThatDestroysTheWindowOrAControlIsSurvived)
{
    {
        auto coordinator = std::make_unique<InteractionCoordinator>();
        ScriptedParticipant closer, survivor;
        closer.joinCoordinator (coordinator.get());
        survivor.joinCoordinator (coordinator.get());
        // The ending destroys the coordinator mid-claim, so the claim fails, the survivor is left
        // with no coordinator, and its next claim succeeds alone.
        closer.onEnd = [&] { coordinator.reset(); };

        EXPECT_FALSE (survivor.claimInteraction());
        EXPECT_EQ (survivor.getCoordinator(), nullptr);
        EXPECT_TRUE (survivor.claimInteraction());
    }
    {
        InteractionCoordinator coordinator;
        auto doomed = std::make_unique<ScriptedParticipant>();
        ScriptedParticipant destroyer, claimant, last;
        destroyer.joinCoordinator (&coordinator);
        doomed->joinCoordinator (&coordinator);
        claimant.joinCoordinator (&coordinator);
        last.joinCoordinator (&coordinator);
        // A participant destroyed mid-claim is skipped: the claim still succeeds, `last` is still
        // ended, and a second claim ends `destroyer` again.
        destroyer.onEnd = [&] { doomed.reset(); };

        EXPECT_TRUE (claimant.claimInteraction());
        EXPECT_EQ (doomed, nullptr);
        EXPECT_EQ (last.ended, 1);
        EXPECT_TRUE (claimant.claimInteraction());
        EXPECT_EQ (destroyer.ended, 2);
    }
}

// The bus channel's states and moves, walked through the table alone.
#include "canserver/qtbus/ChannelState.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>
#include <vector>

namespace orvane {
namespace {

using S = ChannelState;
using E = ChannelEvent;

// The loops below walk only these lists, so a state or event added to the enums but not here is
// never checked against the table.
constexpr std::array kStates = {S::Idle, S::Opening, S::Open, S::Lost, S::Reopening, S::Shut};
constexpr std::array kEvents = {E::OpenAsked, E::Connected,     E::OpenFailed,   E::Lost,
                                E::Back,      E::ReopenStarted, E::ReopenFailed, E::Shut};

// Every legal move is taken, each (state, event) pair is listed at most once, and every pair the
// table leaves out keeps the state.
TEST(ChannelState, EveryListedMoveIsTakenAndEveryOtherEventLeavesTheState)
{
    // Holds every (from, event) pair the table lists. It catches a pair listed twice and tells the
    // second loop which pairs must leave the state alone.
    std::set<std::pair<S, E>> listed;
    for (const ChannelTransition& move : ChannelTransitions()) {
        // insert's second member is false when the pair was already in the set, which means the
        // table lists it twice.
        EXPECT_TRUE(listed.insert({move.from, move.event}).second) << "listed twice";
        EXPECT_EQ(Next(move.from, move.event), move.to);
    }
    for (S state : kStates) {
        for (E event : kEvents) {
            // For each pair the table leaves out, Next must hand back the very state it was given.
            if (!listed.contains({state, event})) {
                EXPECT_EQ(Next(state, event), state);
            }
        }
    }
}

TEST(ChannelState, ShutIsTheEndAndReachableFromEverywhere)
{
    for (S state : kStates) EXPECT_EQ(Next(state, E::Shut), S::Shut);
    // Once Shut, no event leads out again, not even OpenAsked.
    for (E event : kEvents) EXPECT_EQ(Next(S::Shut, event), S::Shut);
}

TEST(ChannelState, ANewOpenSupersedesWhateverWasGoingOn)
{
    for (S state : kStates) {
        // Shut is left out because the test above keeps it shut even for OpenAsked.
        if (state != S::Shut) {
            EXPECT_EQ(Next(state, E::OpenAsked), S::Opening);
        }
    }
}

// Lives of a channel, as the adapter sees them, with whether writes hear "lost" at each step.
TEST(ChannelState, LivesOfAChannel)
{
    struct Step {
        E event;
        S state;
        bool lost;
    };
    struct Life {
        const char* name;
        std::vector<Step> steps;
    };
    // Each life starts from Idle and feeds its events in order, and each step gives the state
    // expected after it and whether IsLost holds there. In the third life, Reopening still counts
    // as lost, and a Lost event during it leaves it Reopening. In the fourth, Lost and Back during
    // Opening change nothing, and OpenFailed or ReopenFailed once Open change nothing either.
    const Life lives[] = {
        {"open fails", {{E::OpenAsked, S::Opening, false}, {E::OpenFailed, S::Idle, false}}},
        {"lost and back with the same device",
         {{E::OpenAsked, S::Opening, false},
          {E::Connected, S::Open, false},
          {E::Lost, S::Lost, true},
          {E::Lost, S::Lost, true},  // said once
          {E::Back, S::Open, false},
          {E::Back, S::Open, false}}},
        {"lost, reopened after a failed attempt",
         {{E::OpenAsked, S::Opening, false},
          {E::Connected, S::Open, false},
          {E::Lost, S::Lost, true},
          {E::ReopenStarted, S::Reopening, true},
          {E::ReopenFailed, S::Lost, true},
          {E::ReopenStarted, S::Reopening, true},
          {E::Lost, S::Reopening, true},
          {E::Connected, S::Open, false}}},
        {"a loss is no open failure",
         {{E::OpenAsked, S::Opening, false},
          {E::Lost, S::Opening, false},
          {E::Back, S::Opening, false},
          {E::Connected, S::Open, false},
          {E::OpenFailed, S::Open, false},
          {E::ReopenFailed, S::Open, false}}},
        {"shut while lost",
         {{E::OpenAsked, S::Opening, false},
          {E::Connected, S::Open, false},
          {E::Lost, S::Lost, true},
          {E::Shut, S::Shut, false},
          {E::Back, S::Shut, false}}},
    };
    for (const Life& life : lives) {
        SCOPED_TRACE(life.name);
        S state = S::Idle;
        for (std::size_t i = 0; i < life.steps.size(); ++i) {
            // Names the step index in a failure, next to the life's name traced above.
            SCOPED_TRACE(i);
            state = Next(state, life.steps[i].event);
            EXPECT_EQ(state, life.steps[i].state);
            EXPECT_EQ(IsLost(state), life.steps[i].lost);
        }
    }
}

}  // namespace
}  // namespace orvane

/*
 * Holds the channel's moves as one constexpr table: Next scans it for the row matching state and
 * event, ChannelTransitions hands out the whole table, and IsLost groups the two states in which
 * writes are refused.
 */
#include "canserver/qtbus/ChannelState.h"

#include <array>

namespace orvane {

namespace {

using S = ChannelState;
using E = ChannelEvent;

// Each (from, event) pair appears at most once, so the first match in Next is the only one; Shut
// has no rows, so nothing moves a shut channel.
constexpr std::array kTransitions = {
    ChannelTransition{S::Idle, E::OpenAsked, S::Opening},
    ChannelTransition{S::Idle, E::Shut, S::Shut},
    ChannelTransition{S::Opening, E::OpenAsked, S::Opening},
    ChannelTransition{S::Opening, E::Connected, S::Open},
    ChannelTransition{S::Opening, E::OpenFailed, S::Idle},
    ChannelTransition{S::Opening, E::Shut, S::Shut},
    ChannelTransition{S::Open, E::OpenAsked, S::Opening},
    ChannelTransition{S::Open, E::Lost, S::Lost},
    ChannelTransition{S::Open, E::Shut, S::Shut},
    ChannelTransition{S::Lost, E::OpenAsked, S::Opening},
    ChannelTransition{S::Lost, E::Back, S::Open},
    ChannelTransition{S::Lost, E::ReopenStarted, S::Reopening},
    ChannelTransition{S::Lost, E::Shut, S::Shut},
    ChannelTransition{S::Reopening, E::OpenAsked, S::Opening},
    ChannelTransition{S::Reopening, E::Connected, S::Open},
    ChannelTransition{S::Reopening, E::ReopenFailed, S::Lost},
    ChannelTransition{S::Reopening, E::Shut, S::Shut},
};

}  // namespace

std::span<const ChannelTransition> ChannelTransitions()
{
    return kTransitions;
}

ChannelState Next(ChannelState from, ChannelEvent event)
{
    for (const ChannelTransition& move : kTransitions) {
        if (move.from == from && move.event == event) return move.to;
    }
    // An unlisted pair keeps the state: Next(Lost, Lost) stays Lost, so a repeated loss is a
    // no-op, and Next(Idle, Back) stays Idle.
    return from;
}

bool IsLost(ChannelState state)
{
    // Reopening counts as lost because frames flow again only after the new device's Connected
    // moves it to Open.
    return state == ChannelState::Lost || state == ChannelState::Reopening;
}

}  // namespace orvane

// The states of a bus channel and the events that move it, as a table: which event takes which
// state where. An event the table does not list for a state leaves that state as it is (a repeated
// loss is said once; nothing moves a channel that was shut).
//
//   Idle ------ OpenAsked --> Opening ---- Connected ----> Open
//   Opening --- OpenFailed -> Idle         Open -------- Lost ----------> Lost
//   Lost ------ Back -------> Open         Lost -------- ReopenStarted -> Reopening
//   Reopening - Connected --> Open         Reopening --- ReopenFailed --> Lost
//   Open, Lost, Reopening, Opening -- OpenAsked --> Opening (a new open supersedes all)
//   every state but Shut ------------ Shut -------> Shut
//
// Thread rule: pure functions over plain values; safe from any thread.
#pragma once

#include <span>

namespace orvane {

enum class ChannelState {
    Idle,       // no device: never opened, or the last open failed
    Opening,    // a device connects for an OpenBus that waits for it
    Open,       // the bus carries frames
    Lost,       // the open bus can no longer carry frames; writes are refused with why
    Reopening,  // lost, and a device made anew for the returned bus connects
    Shut,       // no callback any more; the end
};

enum class ChannelEvent {
    OpenAsked,      // OpenBus
    Connected,      // the device connected
    OpenFailed,     // the device could not be made or connected for an OpenBus
    Lost,           // the link went down or the device dropped its connection
    Back,           // the link is up again with the same device
    ReopenStarted,  // the bus returned and a device is made anew for it
    ReopenFailed,   // the device made anew could not connect
    Shut,           // the server ends
};

struct ChannelTransition {
    ChannelState from;
    ChannelEvent event;
    ChannelState to;
};

// Every legal transition.
std::span<const ChannelTransition> ChannelTransitions();
// The state event takes from to; from itself when the table lists no such move.
ChannelState Next(ChannelState from, ChannelEvent event);
// Whether the bus counts as lost (writes say why they are refused).
bool IsLost(ChannelState state);

}  // namespace orvane
